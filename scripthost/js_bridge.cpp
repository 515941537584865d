/*
 * Runs JScript source on Qt's QJSEngine. RunJsSource evaluates a JavaScript prelude, gives it the
 * JsHost object and makes what it returns global; then it evaluates the script, which EngineSource
 * has rewritten. The script's proxies call JsHost methods with a numeric id: create, kind, get,
 * put and call work on a client in clients_, the methods beginning with "obj" on a VBScript object
 * in objects_. ToWire and FromWire convert values for the program, ToScript and FromScript for the
 * objects. Errors return to the script as exceptions through Throw, while quit interrupts the
 * engine and leaves an exit code for RunJsSource.
 */
#include "js_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QJSEngine>
#include <QStringList>
#include <QThread>

#include "scripting/member_table.h"
#include "scripting/vbscript/vbs_dates.h"
#include "scripting/vbscript/vbs_objects.h"
#include "vbs_bridge.h"

namespace quorra::scripthost {
namespace js_bridge_detail {

// Defines ActiveXObject, GetObject, Enumerator, VBArray and WScript on top of the host object; a
// Proxy turns every property read, write and method call on the program's object into one
// automation request, and on the other objects into a call of the object itself.
const char kPrelude[] = R"JS(
(function (host, scriptName, scriptFullName, hostFullName, hostPath) {
  var ids = new WeakMap();
  // JScript's number (0x800A0000 with the error's own) and text of an error the engine raises;
  // a value thrown that is no Error is an exception not caught.
  function jscriptCode(n, text) { return { number: (0x800A0000 | n), description: text }; }
  function jscriptError(e) {
    if (!(e instanceof Error)) return jscriptCode(5022, "Exception thrown and not caught");
    var m = String(e.message), r;
    if (e instanceof ReferenceError && (r = /^(.*) is not defined$/.exec(m))) return jscriptCode(5009, "'" + r[1] + "' is undefined");
    if (e instanceof TypeError && /is not a function$|^Type error$/.test(m)) return jscriptCode(5002, "Function expected");
    if (e instanceof TypeError && /^Cannot read property .* of (undefined|null)$|could not be converted to an object$/.test(m)) return jscriptCode(5007, "Object expected");
    if (e instanceof RangeError && /call stack/.test(m)) return jscriptCode(28, "Out of stack space");
    if (e instanceof SyntaxError) return jscriptCode(1002, "Syntax error");
    return { number: 0, description: m };
  }
  // Every error answers "number" and "description" as JScript's do; a value given them is kept.
  ["number", "description"].forEach(function (key) {
    Object.defineProperty(Error.prototype, key, {
      configurable: true,
      get: function () { return jscriptError(this)[key]; },
      set: function (v) { Object.defineProperty(this, key, { value: v, writable: true, enumerable: true, configurable: true }); }
    });
  });
  // "d.Item(k) = v" reaches the script as "__vbsItemTarget(d.Item)[__vbsItem(k)] = v": the
  // arguments wait under a key of their own until the member's proxy is written (or read, for
  // "+=") through that key. Only members of the objects handed out here take such a write.
  var itemTargets = new WeakSet(), pendingItems = {}, nextItem = 0, itemPrefix = "\u0001item:";
  function itemKey() {
    var key = itemPrefix + (nextItem++);
    pendingItems[key] = Array.prototype.slice.call(arguments);
    return key;
  }
  function isItemKey(key) { return typeof key === "string" && Object.prototype.hasOwnProperty.call(pendingItems, key); }
  function takeItemArgs(key) { var a = pendingItems[key]; delete pendingItems[key]; return a.map(unwrap); }
  function itemTarget(t) {
    if (t !== null && t !== undefined && itemTargets.has(t)) return t;
    var e = new TypeError("Cannot assign to a function result");
    e.number = 0x800A138B | 0;
    e.description = e.message;
    throw e;
  }
  function unwrap(v) {
    if (v !== null && (typeof v === "object" || typeof v === "function") && ids.has(v)) return { __vbsObject: ids.get(v) };
    if (Array.isArray(v)) return v.map(unwrap);
    return v;
  }
  function wrap(r) {
    if (r !== null && typeof r === "object" && typeof r.__vbsObject === "number") return objectProxy(r.__vbsObject);
    if (Array.isArray(r)) return r.map(wrap);
    return r;
  }
  function args(list) { return Array.prototype.slice.call(list).map(unwrap); }
  // A method of one of those objects: called, or its item written as "d.Item(k) = v".
  function memberProxy(id, name) {
    var p = new Proxy(function () {}, {
      apply: function (target, self, list) { return wrap(host.objCall(id, name, args(list))); },
      get: function (target, key) {
        if (isItemKey(key)) return wrap(host.objCall(id, name, pendingItems[key].map(unwrap)));
        return target[key];
      },
      set: function (target, key, value) {
        if (!isItemKey(key)) return false;
        host.objPutItem(id, name, takeItemArgs(key), unwrap(value));
        return true;
      }
    });
    itemTargets.add(p);
    return p;
  }
  function objectProxy(id) {
    var p = new Proxy(function () {}, {
      apply: function (target, self, list) { return wrap(host.objCall(id, "", args(list))); },
      get: function (target, name) {
        if (isItemKey(name)) return wrap(host.objCall(id, "", pendingItems[name].map(unwrap)));
        if (typeof name !== "string") return undefined;
        if (name === "toString" || name === "valueOf")
          return function () { try { return String(host.objCall(id, "", [])); } catch (e) { return "[object Object]"; } };
        if (host.objKind(id, name) === "method") return memberProxy(id, name);
        return wrap(host.objGet(id, name));
      },
      set: function (target, name, value) {
        if (isItemKey(name)) host.objPutItem(id, "", takeItemArgs(name), unwrap(value));
        else host.objPut(id, String(name), unwrap(value));
        return true;
      }
    });
    ids.set(p, id);
    itemTargets.add(p);
    return p;
  }
  function VBArray(a) {
    var items = a instanceof VBArray ? a.toArray() : (Array.isArray(a) ? a.slice() : []);
    this.toArray = function () { return items.slice(); };
    this.ubound = function () { return items.length - 1; };
    this.lbound = function () { return 0; };
    this.getItem = function (i) { return items[i]; };
    this.dimensions = function () { return 1; };
  }
  function Enumerator(c) {
    var items = [];
    if (c !== null && c !== undefined && ids.has(c)) items = wrap(host.objItems(ids.get(c)));
    else if (c instanceof VBArray) items = c.toArray();
    else if (Array.isArray(c)) items = c.slice();
    var i = 0;
    this.atEnd = function () { return i >= items.length; };
    this.item = function () { return items[i]; };
    this.moveNext = function () { ++i; };
    this.moveFirst = function () { i = 0; };
  }
  function ActiveXObject(progId) {
    if (String(progId).toLowerCase() !== "tarvix") return objectProxy(host.createStandard(String(progId)));
    var id = host.create(String(progId));
    return new Proxy({}, {
      get: function (target, name) {
        if (typeof name !== "string") return undefined;
        if (host.kind(name) === "method")
          return function () { return host.call(id, name, Array.prototype.slice.call(arguments)); };
        return host.get(id, name);
      },
      set: function (target, name, value) {
        host.put(id, String(name), value);
        return true;
      }
    });
  }
  function GetObject(path, progId) {
    if (progId === undefined) throw new Error("Automation server can't create object");
    return new ActiveXObject(progId);
  }
  // Dates write themselves as JScript's do: "Wed Dec 16 11:56:01 UTC 2026", "Wed, 16 Dec 2026
  // 11:56:01 UTC", the day of the month without a leading zero, the zone named by the local offset
  // ("UTC", "UTC+0100") and "NaN" for a date that is none; getYear is two digits for 1900 to 1999.
  var dayNames = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
  var monthNames = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
  function twoDigits(n) { return (n < 10 ? "0" : "") + n; }
  function clockText(h, m, s) { return twoDigits(h) + ":" + twoDigits(m) + ":" + twoDigits(s); }
  function zoneText(d) {
    var east = -d.getTimezoneOffset(), size = Math.abs(east);
    if (east === 0) return "UTC";
    return "UTC" + (east < 0 ? "-" : "+") + twoDigits(Math.floor(size / 60)) + twoDigits(size % 60);
  }
  function dateText(form) {
    return function () { return isNaN(this.getTime()) ? "NaN" : form(this); };
  }
  var dateForms = {
    toString: dateText(function (d) {
      return dayNames[d.getDay()] + " " + monthNames[d.getMonth()] + " " + d.getDate() + " " +
             clockText(d.getHours(), d.getMinutes(), d.getSeconds()) + " " + zoneText(d) + " " + d.getFullYear();
    }),
    toDateString: dateText(function (d) {
      return dayNames[d.getDay()] + " " + monthNames[d.getMonth()] + " " + d.getDate() + " " + d.getFullYear();
    }),
    toTimeString: dateText(function (d) {
      return clockText(d.getHours(), d.getMinutes(), d.getSeconds()) + " " + zoneText(d);
    }),
    toUTCString: dateText(function (d) {
      return dayNames[d.getUTCDay()] + ", " + d.getUTCDate() + " " + monthNames[d.getUTCMonth()] + " " +
             d.getUTCFullYear() + " " + clockText(d.getUTCHours(), d.getUTCMinutes(), d.getUTCSeconds()) + " UTC";
    }),
    getYear: function () {
      var year = this.getFullYear();
      return year >= 1900 && year <= 1999 ? year - 1900 : year;
    }
  };
  dateForms.toGMTString = dateForms.toUTCString;
  Object.keys(dateForms).forEach(function (key) {
    Object.defineProperty(Date.prototype, key, { value: dateForms[key], writable: true, configurable: true });
  });
  // Texts read as dates as JScript reads them: "2/29/2024 13:30:15" and "2-29-2024" (month, day,
  // year; a first number of 70 or more is the year: "2024/2/29"), month names written out or cut
  // to two letters or more (the later month wins: "Ju" is July) with a day below 70 and a year of
  // 70 or more in any order, a two-digit year as 19xx, "hh:mm:ss" with "AM" or "PM", day names
  // passed over, text in parentheses left out, "B.C." and "A.D.", and a zone ("UTC" or "GMT" with an
  // offset such as "UTC+0100", the offset alone, or a US zone such as "EST"); without one the time
  // is local. So the host's own toString and toUTCString texts read back to the same second. A
  // text JScript refuses that is an ISO 8601 date and time ("2024-02-29T13:30:15Z") keeps the
  // engine's reading.
  var NativeDate = Date, nativeParse = Date.parse;
  var monthWords = ["JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST", "SEPTEMBER", "OCTOBER",
                    "NOVEMBER", "DECEMBER"];
  var dayWords = ["SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"];
  var zoneHours = { UTC: 0, GMT: 0, EST: -5, EDT: -4, CST: -6, CDT: -5, MST: -7, MDT: -6, PST: -8, PDT: -7 };
  function readDate(text) {
    var s = "", depth = 0, k;
    for (k = 0; k < text.length; ++k) {
      var ch = text.charAt(k);
      if (ch === "(") ++depth;
      else if (ch === ")") { if (--depth < 0) return NaN; }
      else if (depth === 0) s += ch.toUpperCase();
    }
    var i = 0, n = s.length, m;
    var year, month, day, hour = 0, minute = 0, second = 0, clock = false, half, era, zone, offset;
    function digitAt(at) { var c = s.charAt(at); return c >= "0" && c <= "9"; }
    function letterAt(at) { var c = s.charAt(at); return c >= "A" && c <= "Z"; }
    function spaceAt(at) { return at < n && /\s/.test(s.charAt(at)); }
    function spaces() { while (spaceAt(i)) ++i; }
    function number() { var start = i; while (digitAt(i)) ++i; return parseInt(s.slice(start, i), 10); }
    while (i < n) {
      var c = s.charAt(i);
      if (spaceAt(i) || c === ",") { ++i; continue; }
      if (digitAt(i)) {
        var value = number(), end = i;
        spaces();
        if (s.charAt(i) === ":") {  // a time: "10:", "10:11", "10:11:12"
          if (clock) return NaN;
          clock = true;
          hour = value;
          ++i;
          spaces();
          if (digitAt(i)) minute = number();
          spaces();
          if (s.charAt(i) === ":") {
            ++i;
            spaces();
            if (digitAt(i)) second = number();
          }
        } else if (s.charAt(i) === "/" || (s.charAt(end) === "-" && digitAt(end + 1))) {  // a short date
          if (year !== undefined || month !== undefined || day !== undefined) return NaN;
          var parts = [value];
          while (parts.length < 3) {
            spaces();
            if (s.charAt(i) !== "/" && s.charAt(i) !== "-") return NaN;
            ++i;
            spaces();
            if (!digitAt(i)) return NaN;
            parts.push(number());
          }
          if (value >= 70) { year = parts[0]; month = parts[1] - 1; day = parts[2]; }
          else { month = parts[0] - 1; day = parts[1]; year = parts[2]; }
        } else {  // on its own: the day below 70, else the year
          i = end;
          if (value < 70) {
            if (day !== undefined) return NaN;
            day = value;
          } else {
            if (year !== undefined) return NaN;
            year = value;
          }
        }
        continue;
      }
      if (c === "+" || c === "-") {  // the offset east of Greenwich, "hhmm"
        if (offset !== undefined || (zone !== undefined && zone.fixed)) return NaN;
        ++i;
        spaces();
        if (!digitAt(i)) return NaN;
        var hhmm = number();
        offset = (c === "-" ? -1 : 1) * (Math.floor(hhmm / 100) * 60 + hhmm % 100);
        continue;
      }
      if (!letterAt(i)) return NaN;
      if ((m = /^(?:A\.?D|B\.?C)\.?(?![A-Z])/.exec(s.slice(i)))) {
        if (era !== undefined) return NaN;
        era = m[0].charAt(0);
        i += m[0].length;
        continue;
      }
      var start = i;
      while (letterAt(i)) ++i;
      var word = s.slice(start, i);
      if (word === "AM" || word === "PM") {
        if (half !== undefined) return NaN;
        half = word;
      } else if (Object.prototype.hasOwnProperty.call(zoneHours, word)) {
        if (zone !== undefined || offset !== undefined) return NaN;
        zone = { minutes: zoneHours[word] * 60, fixed: word !== "UTC" && word !== "GMT" };
      } else {
        if (word.length < 2) return NaN;
        var named = -1;
        for (k = 0; k < 12; ++k) if (monthWords[k].indexOf(word) === 0) named = k;
        if (named >= 0) {
          if (month !== undefined) return NaN;
          month = named;
        } else if (!dayWords.some(function (d) { return d.indexOf(word) === 0; })) {
          return NaN;
        }
      }
    }
    if (year === undefined || month === undefined || day === undefined) return NaN;
    if (half !== undefined) {
      if (hour > 12) return NaN;
      hour = hour % 12 + (half === "PM" ? 12 : 0);
    }
    if (era === "B") year = 1 - year;
    else if (year < 100) year += 1900;
    var d = new NativeDate(0);
    if (zone === undefined && offset === undefined) {
      d.setFullYear(year, month, day);
      d.setHours(hour, minute, second, 0);
      return d.getTime();
    }
    d.setUTCFullYear(year, month, day);
    d.setUTCHours(hour, minute, second, 0);
    var t = d.getTime() - ((zone ? zone.minutes : 0) + (offset || 0)) * 60000;
    return Math.abs(t) <= 8.64e15 ? t : NaN;
  }
  function parseDate(text) {
    var t = readDate(text);
    return isNaN(t) && /^\s*[+-]?\d{4,6}-\d\d-\d\dT\d\d:\d\d/.test(text) ? nativeParse(text) : t;
  }
  // new Date(text) reads the text as Date.parse does; Date() called as a function gives the
  // present date's text.
  var JsDate = function Date(value) {
    if (!new.target) return new NativeDate().toString();
    var list = Array.prototype.slice.call(arguments);
    if (list.length === 1 && !(value instanceof NativeDate)) {
      var primitive = value;
      if (value !== null && (typeof value === "object" || typeof value === "function")) {
        primitive = typeof value.valueOf === "function" ? value.valueOf() : value;
        if (primitive !== null && (typeof primitive === "object" || typeof primitive === "function")) primitive = String(value);
      }
      if (typeof primitive === "string") list = [parseDate(primitive)];
    }
    return Reflect.construct(NativeDate, list, new.target);
  };
  JsDate.prototype = NativeDate.prototype;
  JsDate.UTC = NativeDate.UTC;
  JsDate.now = NativeDate.now;
  JsDate.parse = function parse(text) { return parseDate(String(text)); };
  Object.defineProperty(NativeDate.prototype, "constructor", { value: JsDate, writable: true, configurable: true });
  // JScript's Error([number[, description]]): a first argument that reads as a number is the
  // error's number (a 32-bit integer) and the second its description; one that does not is the
  // description itself. The message is the description.
  var NativeError = Error;
  var JsError = function Error(number, description) {
    var code = 0, text = "";
    if (arguments.length > 0) {
      code = Number(number);
      if (isNaN(code)) {
        text = String(number);
        code = 0;
      } else if (arguments.length > 1) {
        text = String(description);
      }
    }
    var e = Reflect.construct(NativeError, [text], new.target || JsError);
    Object.defineProperty(e, "number", { value: code | 0, writable: true, configurable: true });
    Object.defineProperty(e, "description", { value: text, writable: true, configurable: true });
    return e;
  };
  JsError.prototype = NativeError.prototype;
  Object.defineProperty(NativeError.prototype, "constructor", { value: JsError, writable: true, configurable: true });
  // The engine's name and version, those of the host's JScript (WScript.Version is the same).
  function ScriptEngine() { return "JScript"; }
  function ScriptEngineMajorVersion() { return 5; }
  function ScriptEngineMinorVersion() { return 8; }
  function ScriptEngineBuildVersion() { return 16384; }
  var WScript = {
    Echo: function () { host.echo(Array.prototype.map.call(arguments, String).join(" ")); },
    Sleep: function (ms) { host.sleep(ms); },
    Quit: function (code) { host.quit(code === undefined ? 0 : code); },
    CreateObject: function (progId) { return new ActiveXObject(progId); },
    GetObject: GetObject,
    Arguments: objectProxy(host.argumentsObject()),
    ScriptName: scriptName,
    ScriptFullName: scriptFullName,
    FullName: hostFullName,
    Path: hostPath,
    Name: "Windows Script Host",
    Version: "5.8",
    Interactive: true
  };
  return { ActiveXObject: ActiveXObject, GetObject: GetObject, Enumerator: Enumerator, VBArray: VBArray,
           Date: JsDate, Error: JsError, WScript: WScript, __vbsItem: itemKey, __vbsItemTarget: itemTarget,
           jscriptError: jscriptError,
           ScriptEngine: ScriptEngine, ScriptEngineMajorVersion: ScriptEngineMajorVersion,
           ScriptEngineMinorVersion: ScriptEngineMinorVersion, ScriptEngineBuildVersion: ScriptEngineBuildVersion };
})
)JS";

// The script's line an error comes from: errors raised by the object's calls are thrown inside
// the prelude, so the first frame of the stack in the script's own file tells the line.
int ScriptLine(const QJSValue& error, const QString& path)
{
  const QStringList frames = error.property(QStringLiteral("stack")).toString().split(QLatin1Char('\n'));
  for (const QString& frame : frames) {
    const int colon = frame.lastIndexOf(QLatin1Char(':'));
    // Every text ends with the empty string, so without the test for an empty path the first
    // well-formed frame would match, whether it is the script's or not.
    const int at = frame.indexOf(QLatin1Char('@'));
    // The engine names the file as a URL ("file:t.js", "file:///folder/t.js").
    if (at >= 0 && colon > at && !path.isEmpty() && frame.mid(at + 1, colon - at - 1).endsWith(path))
      return frame.mid(colon + 1).toInt();
  }
  // Without a frame in the script's file the engine's own lineNumber has to do; toInt gives 0 when
  // the error has no such property.
  return error.property(QStringLiteral("lineNumber")).toInt();
}

// The same for a value thrown that is no Error, from the engine's trace ("function:line:column:file").
int TraceLine(const QStringList& trace, const QString& path)
{
  for (const QString& frame : trace) {
    const QStringList parts = frame.split(QLatin1Char(':'));
    if (parts.size() >= 4 && parts.mid(3).join(QLatin1Char(':')).endsWith(path)) return parts.at(1).toInt();
  }
  // No frame lies in the script's file: the line of the first frame is given, or 0 when the trace
  // is empty.
  return trace.isEmpty() ? 0 : trace.first().section(QLatin1Char(':'), 1, 1).toInt();
}

// Only the ASCII digits, unlike QChar::isDigit, since EngineSource turns them into numbers by
// subtracting '0'.
bool IsDigit(QChar c)
{
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Digits count too, so a number before "/" reads as an operand just as a name does: "n / 2" and "4
// / 2" are both divisions.
bool IsIdentifierChar(QChar c)
{
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Words after which "(" opens no call and "/" starts a regular expression.
bool IsKeyword(const QString& word)
{
  // Words that stand for a value, such as "this", must stay out of the list: a "/" after them
  // divides and a "(" after them calls.
  static const char* const words[] = {"return", "typeof", "case",  "do",    "else",     "in",    "of",  "instanceof",
                                      "new",    "delete", "void",  "throw", "yield",    "await", "if",  "while",
                                      "for",    "switch", "catch", "with",  "function", "var",   "let", "const"};
  return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return word == QLatin1String(w); });
}

// The script as the engine takes it. Two things of JScript the engine reads otherwise are
// rewritten, outside strings, comments and regular expressions, keeping every line where it is:
// "d.Item(k) = v" (see __vbsItemTarget) and numbers written with a leading zero, "010" octal
// (8) and "08", "09" decimal (8, 9) when an 8 or a 9 is among the digits.
QString EngineSource(const QString& source)
{
  // Positions are those of the untouched source. An edit of length 0 inserts its text, and one
  // with an empty text deletes.
  struct Edit {
    int at, length;
    QString text;
  };
  // Collected during the scan and applied after it, so that the positions the scan works with stay
  // right throughout.
  std::vector<Edit> edits;
  std::vector<std::pair<QChar, int>> open;  // open brackets; '$' for a template's "${"
  std::map<int, int> openOf;                // a closing bracket's position: its opening one's
  const int n = int(source.size());
  // The last character before `pos` that is not blank, or -1.
  auto before = [&](int pos) {
    while (pos > 0 && source[pos - 1].isSpace()) --pos;
    // Line ends are blanks as well, so the operand or callee found may stand on an earlier line.
    return pos - 1;
  };
  // `last` has to be on an identifier character. In "d.Item" with `last` 5 the walk stops behind
  // the dot and yields "Item".
  auto wordEndingAt = [&](int last) {
    int first = last;
    while (first > 0 && IsIdentifierChar(source[first - 1])) --first;
    return source.mid(first, last - first + 1);
  };
  // Skips a quoted string or a template's text from `i` (past its opening mark); returns the
  // position after its end, or, for a template, of the "${" that interrupts it (`interrupted`).
  auto skipQuoted = [&](int i, QChar quote, bool& interrupted) {
    interrupted = false;
    for (; i < n; ++i) {
      const QChar c = source[i];
      if (c == QLatin1Char('\\')) {
        // The character after a backslash is passed over unread, so an escaped quote does not end
        // the string, and in a doubled backslash the second one escapes nothing.
        ++i;
      } else if (c == quote) {
        return i + 1;
      } else if (quote == QLatin1Char('`') && c == QLatin1Char('$') && i + 1 < n && source[i + 1] == QLatin1Char('{')) {
        // Behind "${" the script's code starts again. The caller scans it like the rest and
        // returns to the template's text at the closing brace.
        interrupted = true;
        return i + 2;
      } else if (quote != QLatin1Char('`') && c == QLatin1Char('\n')) {
        // A quoted string stops before the line end, so an unclosed quote cannot swallow the rest
        // of the script; the engine is left to report it. A template's text may run over lines.
        return i;
      }
    }
    return n;
  };
  // One pass, in which each branch moves `i` past what it has recognised and starts over. The
  // order matters: strings, comments and regular expressions are consumed before numbers and
  // brackets are looked at, so nothing inside them is paired or rewritten.
  int i = 0;
  while (i < n) {
    const QChar c = source[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
      bool interrupted = false;
      i = skipQuoted(i + 1, c, interrupted);
      // skipQuoted has stopped behind "${", so i - 1 is the brace. The mark '$' tells its closing
      // "}" from that of a block or an object literal.
      if (interrupted) open.emplace_back(QLatin1Char('$'), i - 1);
      continue;
    }
    if (c == QLatin1Char('/') && i + 1 < n && source[i + 1] == QLatin1Char('/')) {
      while (i < n && source[i] != QLatin1Char('\n')) ++i;
      continue;
    }
    if (c == QLatin1Char('/') && i + 1 < n && source[i + 1] == QLatin1Char('*')) {
      // An unclosed comment runs to the end of the text.
      const int end = source.indexOf(QStringLiteral("*/"), i + 2);
      i = end < 0 ? n : end + 2;
      continue;
    }
    if (c == QLatin1Char('/')) {
      // A "/" divides when an operand stands before it and starts a regular expression otherwise:
      // "a / b" and "f(x) / 2" divide, "= /x/" and "return /x/" do not. At the start of the text
      // `p` is -1, which means a regular expression.
      const int p = before(i);
      const bool division =
          p >= 0 && (source[p] == QLatin1Char(')') || source[p] == QLatin1Char(']') || source[p] == QLatin1Char('}') ||
                     (IsIdentifierChar(source[p]) && !IsKeyword(wordEndingAt(p))));
      // A division is passed as one character, and what follows it is scanned as code.
      ++i;
      if (division) continue;
      // In a class such as "[/]" a slash does not close the expression, nor does an escaped one. A
      // line end stops the search, because a regular expression cannot run over it.
      for (bool inClass = false; i < n && source[i] != QLatin1Char('\n'); ++i) {
        if (source[i] == QLatin1Char('\\'))
          ++i;
        else if (source[i] == QLatin1Char('['))
          inClass = true;
        else if (source[i] == QLatin1Char(']'))
          inClass = false;
        else if (source[i] == QLatin1Char('/') && !inClass)
          break;
      }
      // Past the closing slash; flags that follow are scanned as an ordinary word.
      ++i;
      continue;
    }
    // A digit within a name ("x010") or after a point (".010") begins no number here and is left
    // as it is.
    if (IsDigit(c) && (i == 0 || (!IsIdentifierChar(source[i - 1]) && source[i - 1] != QLatin1Char('.')))) {
      int end = i;  // the number's digits, letters and point, and the sign of a decimal exponent
      // In hexadecimal "e" is a digit, so the plus in "0xE+1" is an operator, while the one in
      // "1e+5" belongs to the number.
      const bool hex = c == QLatin1Char('0') && i + 1 < n && source[i + 1].toLower() == QLatin1Char('x');
      while (end < n && (IsIdentifierChar(source[end]) || source[end] == QLatin1Char('.') ||
                         (!hex && (source[end] == QLatin1Char('+') || source[end] == QLatin1Char('-')) &&
                          source[end - 1].toLower() == QLatin1Char('e'))))
        ++end;
      // The leading run of digits decides: all of "010", but only the "0" of "0.5" or "0x1F", and
      // a run of one digit is left alone.
      int digits = i;
      while (digits < n && IsDigit(source[digits])) ++digits;
      if (c == QLatin1Char('0') && digits - i > 1) {
        const QString run = source.mid(i, digits - i);
        // A single 8 or 9 makes the whole run decimal, as in "0190".
        if (std::all_of(run.begin(), run.end(), [](QChar d) { return d < QLatin1Char('8'); })) {
          // For "010" the value goes 0, 1, 8. It is a double, as the script's numbers are, so a
          // long run does not overflow an integer, and the 'f' format writes it without an
          // exponent.
          double value = 0;
          for (const QChar d : run) value = value * 8 + (d.unicode() - '0');
          edits.push_back({i, int(run.size()), QString::number(value, 'f', 0)});
        } else {
          // Only leading zeros are removed: "08" loses one and "0099" two. The bound on `zeros`
          // keeps the last digit in any case.
          int zeros = 0;
          while (zeros + 1 < run.size() && run[zeros] == QLatin1Char('0')) ++zeros;
          edits.push_back({i, zeros, QString()});
        }
      }
      // Past the whole number, so that its fraction, exponent or hexadecimal digits are not taken
      // for something new.
      i = end;
      continue;
    }
    if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
      // The position is kept with the bracket, so that the closing one can tell where a call's
      // arguments begin.
      open.emplace_back(c, i++);
      continue;
    }
    if (c != QLatin1Char(')') && c != QLatin1Char(']') && c != QLatin1Char('}')) {
      ++i;
      continue;
    }
    // A closing bracket with no opening one is passed over and left for the engine to report.
    if (open.empty()) {
      ++i;
      continue;
    }
    const auto [mark, at] = open.back();
    open.pop_back();
    if (mark == QLatin1Char('$')) {  // the template goes on after "${ ... }"
      bool interrupted = false;
      // The template's text resumes behind the brace. If another "${" follows, as in
      // "`${a}-${b}`", it opens the next '$' entry and the main scan takes over again.
      i = skipQuoted(i + 1, QLatin1Char('`'), interrupted);
      if (interrupted) open.emplace_back(QLatin1Char('$'), i - 1);
      continue;
    }
    // Kept for the walk below, which may have to jump back over earlier groups: in "d(1)(2) = v"
    // over "(1)".
    openOf[i] = at;
    // A call followed by "=" (or "+=" and its kin, but not "==" or "=>") is an item assignment.
    int j = i + 1;
    while (j < n && source[j].isSpace()) ++j;
    // For a compound operator `j` moves on to its "=", so that "+=" and "=" meet the same test.
    if (j < n && QStringLiteral("+-*/%&|^").contains(source[j]) && j + 1 < n && source[j + 1] == QLatin1Char('=')) ++j;
    // Only ")" qualifies, since "a[k] = v" is an assignment the engine takes by itself. A second
    // "=" makes a comparison, and ">" an arrow function such as "(a) => b".
    const bool assigns = c == QLatin1Char(')') && j < n && source[j] == QLatin1Char('=') &&
                         (j + 1 >= n || (source[j + 1] != QLatin1Char('=') && source[j + 1] != QLatin1Char('>')));
    // `at` is the opening bracket, so `callee` is the last character of what is called. After a
    // keyword or an operator the brackets only group or belong to a statement, as in "if (x)".
    const int callee = before(at);
    const bool call = callee >= 0 && (source[callee] == QLatin1Char(')') || source[callee] == QLatin1Char(']') ||
                                      (IsIdentifierChar(source[callee]) && !IsKeyword(wordEndingAt(callee))));
    if (assigns && call) {
      // The callee: names joined by dots, with the brackets and calls between them.
      int start = at;
      // Walks back to where the callee begins. In "d.Item(k) = v" `at` is 6: the first round takes
      // "Item" (start 2), finds the dot and sets `start` to 1; the second takes "d" (start 0) and
      // ends because nothing stands before it.
      for (;;) {
        const int q = before(start);
        if (q < 0) break;
        if (source[q] == QLatin1Char(')') || source[q] == QLatin1Char(']')) {
          // The group's opening bracket becomes the new start, and the next round looks at what
          // stands before that.
          const auto group = openOf.find(q);
          if (group == openOf.end()) break;
          start = group->second;
          continue;
        }
        if (!IsIdentifierChar(source[q])) break;
        const QString word = wordEndingAt(q);
        if (IsKeyword(word)) break;
        start = q - int(word.size()) + 1;
        const int dot = before(start);
        // Only a dot carries the walk on. In "x = d.Item(k) = v" it ends at "d", because an "="
        // stands before it.
        if (dot < 0 || source[dot] != QLatin1Char('.')) break;
        start = dot;
      }
      // With `start` 0, `at` 6 and `i` 8, "d.Item(k) = v" becomes
      // "__vbsItemTarget(d.Item)[__vbsItem(k)] = v". The text between the brackets is not part of
      // any of the three edits, so numbers inside it can have edits of their own.
      edits.push_back({start, 0, QStringLiteral("__vbsItemTarget(")});
      edits.push_back({at, 1, QStringLiteral(")[__vbsItem(")});
      edits.push_back({i, 1, QStringLiteral(")]")});
    }
    ++i;
  }
  // From the last position to the first: a replacement shifts only the text behind it, so the
  // positions still to come stay valid.
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
  QString out = source;
  for (const Edit& e : edits) out.replace(e.at, e.length, e.text);
  return out;
}

}  // namespace js_bridge_detail

JsHost::JsHost(QJSEngine& engine, const HostSettings& settings, HostConsole& console)
    : engine_(engine), settings_(settings), console_(console)
{}

// Each creation makes a connection of its own, and the prelude's proxy passes the id back on later
// accesses. Clients and the objects of Register draw their ids from the one counter nextId_, so a
// number stands in at most one of the two maps.
int JsHost::create(const QString& progId)
{
  if (progId.compare(QLatin1String("Tarvix"), Qt::CaseInsensitive) == 0) {
    if (auto client = ConnectTarvix(settings_)) {
      clients_[nextId_] = std::move(client);
      return nextId_++;
    }
  }
  // Reached for another name as well as when no connection could be had. The script gets the
  // exception, so the -1 is never used as an id.
  Throw(vbs::ScriptError(429, "Automation server can't create object"));
  return -1;
}

// The prelude asks this when the script reads a member: "method" gives the script a function that
// goes to `call`, "property" an immediate `get`. A name the table lacks counts as a property, so
// the reply to that request decides what becomes of it.
QString JsHost::kind(const QString& name) const
{
  const automation::MemberInfo* info = automation::MemberByName(name);
  return info && !info->property ? QStringLiteral("method") : QStringLiteral("property");
}

// Null means that an exception is already pending, and the caller has to return. The client stays
// owned by clients_.
automation::AutomationClient* JsHost::Client(int id)
{
  const auto it = clients_.find(id);
  if (it == clients_.end()) {
    Throw(vbs::ScriptError(5007, "Object expected"));
    return nullptr;
  }
  return it->second.get();
}

// True after it has thrown. The caller then returns at once, since the reply holds no result to
// convert.
bool JsHost::Failed(const automation::Reply& reply)
{
  if (reply.status == automation::kOk) return false;
  Throw(ReplyError(reply));
  return true;
}

// Tests the plain types first, then arrays; whatever is left, such as an object literal, reaches
// the program as its string.
automation::Value JsHost::ToWire(const QJSValue& value) const
{
  using automation::Value;
  if (value.isBool()) return Value::MakeBool(value.toBool());
  if (value.isNumber()) {
    const double d = value.toNumber();
    // Whole numbers within 32 bits go as Long, others as Double: 5 is a Long, 2.5 and 3000000000
    // are Doubles. The range is tested before the cast, which would be undefined outside it. NaN
    // fails the first comparison, being unequal even to itself.
    if (std::trunc(d) == d && d >= -2147483648.0 && d <= 2147483647.0) return Value::MakeLong(int32_t(d));
    return Value::MakeDouble(d);
  }
  if (value.isString()) return Value::MakeString(value.toString());
  // An undefined argument counts as left out: in "f(1, undefined, 3)" the second goes as missing
  // and the third keeps its place. A null goes as a default Value instead.
  if (value.isUndefined()) return Value::MakeMissing();
  if (value.isNull()) return {};
  if (value.isArray()) {
    std::vector<Value> items;
    const int n = value.property(QStringLiteral("length")).toInt();
    items.reserve(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
      const QJSValue item = value.property(quint32(i));
      // Arrays travel one level deep: an array within an array is sent as an empty value, which
      // keeps the other elements at their indexes.
      items.push_back(item.isArray() ? Value() : ToWire(item));
    }
    return Value::MakeArray(std::move(items));
  }
  return Value::MakeString(value.toString());
}

// Not an exact mirror of ToWire: all the number types listed become the one JavaScript number, and
// a type without a case becomes undefined.
QJSValue JsHost::FromWire(const automation::Value& value) const
{
  using automation::VarType;
  switch (value.type) {
    case VarType::Short:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Byte:
      return QJSValue(value.number);
    case VarType::Boolean:
      // Any number but 0 is true, so automation's usual -1 passes as well as 1.
      return QJSValue(value.number != 0);
    case VarType::String:
      return QJSValue(value.text);
    case VarType::Array: {
      QJSValue array = engine_.newArray(quint32(value.array.size()));
      // Elements follow the same rules, so arrays within arrays are converted too.
      for (size_t i = 0; i < value.array.size(); ++i) array.setProperty(quint32(i), FromWire(value.array[i]));
      return array;
    }
    default:
      return QJSValue(QJSValue::UndefinedValue);
  }
}

// After a failure the script sees the exception raised by Client or Failed, not the empty value
// returned with it.
QJSValue JsHost::get(int id, const QString& name)
{
  automation::AutomationClient* client = Client(id);
  if (!client) return {};
  const automation::Reply reply = client->Get(name);
  if (Failed(reply)) return {};
  return FromWire(reply.result);
}

void JsHost::put(int id, const QString& name, const QJSValue& value)
{
  // Failed is called for its exception alone, as a write has no result to pass on.
  if (automation::AutomationClient* client = Client(id)) Failed(client->Put(name, ToWire(value)));
}

// `args` is the array the prelude makes of the call's arguments. Its elements are the script's own
// values, so an array among them is the very one the script still holds, and filling it below is
// visible there.
QJSValue JsHost::call(int id, const QString& name, const QJSValue& args)
{
  automation::AutomationClient* client = Client(id);
  if (!client) return {};
  std::vector<automation::Value> wire;
  const int n = args.property(QStringLiteral("length")).toInt();
  // Nothing is trimmed here, unlike in objCall: an undefined at the end goes to the program as a
  // missing argument.
  for (int i = 0; i < n; ++i) wire.push_back(ToWire(args.property(quint32(i))));
  const automation::Reply reply = client->Call(name, wire);
  if (Failed(reply)) return {};
  // A script's array handed to a by-reference argument receives what the member wrote.
  const automation::MemberInfo* info = automation::MemberByName(name);
  // info->args has one character per declared argument, so its length is their count. Arguments
  // beyond it, or of a member not in the table, get nothing written back.
  const size_t declared = info ? std::strlen(info->args) : 0;
  for (size_t i = 0; i < declared && i < wire.size() && int(i) < n; ++i) {
    QJSValue target = args.property(quint32(i));
    if (!automation::IsByReference(info->args[i]) || !target.isArray() || wire[i].type != automation::VarType::Array)
      continue;
    // Emptied first, so that a shorter answer leaves no old elements behind: an array of five that
    // is answered with three ends with length 3.
    target.setProperty(QStringLiteral("length"), 0);
    for (size_t k = 0; k < wire[i].array.size(); ++k) target.setProperty(quint32(k), FromWire(wire[i].array[k]));
  }
  return FromWire(reply.result);
}

// ---- The objects every script may create

// A value of the script's own kept inside one of those objects (a Dictionary's item).
class JsValueObject : public vbs::ScriptObject {
 public:
  explicit JsValueObject(QJSValue value) : value(std::move(value)) {}
  vbs::Value Call(const std::string&, std::vector<vbs::Value>&) override
  {
    // The VBScript objects may keep such a value but cannot call it or set anything on it.
    throw vbs::ScriptError(438, "Object doesn't support this property or method");
  }
  void Put(const std::string&, const vbs::Value&) override
  {
    throw vbs::ScriptError(438, "Object doesn't support this property or method");
  }
  // FromScript hands out this same value again, so an object stored in a Dictionary comes back as
  // the same object and not as a copy.
  QJSValue value;
};

// Raises a host error as a JavaScript Error. throwError only marks the exception as pending: C++
// runs on, so the caller must still return by itself, and a try/catch in the script gets the error
// after that.
void JsHost::Throw(const vbs::ScriptError& error)
{
  const QString text = TextOfScript(error.what());
  QJSValue e = engine_.newErrorObject(QJSValue::GenericError, text);
  // JScript's number of a language error: the facility's 0x800A0000 with the error's own number.
  e.setProperty(QStringLiteral("number"), QJSValue(int(0x800A0000u | uint32_t(error.number & 0xFFFF))));
  // Set on the error itself, like the number. Otherwise the getters the prelude puts on
  // Error.prototype would answer, and they work from the message text.
  e.setProperty(QStringLiteral("description"), text);
  engine_.throwError(e);
}

// Gives an object its id, the same one each time it turns up, as when a Dictionary's item is read
// twice. objects_ shares ownership, so while the entry stands, the address used as key in
// objectIds_ cannot pass to another object.
int JsHost::Register(const std::shared_ptr<vbs::ScriptObject>& object)
{
  const auto known = objectIds_.find(object.get());
  if (known != objectIds_.end()) return known->second;
  const int id = nextId_++;
  objects_[id] = object;
  objectIds_[object.get()] = id;
  return id;
}

// The counterpart of Client for objects_, with the same rule: after null the caller returns, as
// the exception is already pending.
vbs::ScriptObject* JsHost::Object(int id)
{
  const auto it = objects_.find(id);
  if (it == objects_.end()) {
    Throw(vbs::ScriptError(5007, "Object expected"));
    return nullptr;
  }
  return it->second.get();
}

// Converts a value for the VBScript objects. The prelude's unwrap has already turned proxies,
// given directly or within arrays, into { __vbsObject: id }, so it is this marker that arrives
// here.
vbs::Value JsHost::ToScript(const QJSValue& value)
{
  // undefined becomes Empty and null becomes Null, which VBScript keeps apart; objCall finds
  // omitted arguments by the first.
  if (value.isUndefined()) return {};
  if (value.isNull()) return vbs::Value::Null();
  if (value.isBool()) return vbs::Value::Boolean(value.toBool());
  if (value.isNumber()) {
    const double d = value.toNumber();
    // The same bounds as in ToWire: 7 becomes an Integer, 7.5 a Double.
    if (std::trunc(d) == d && d >= -2147483648.0 && d <= 2147483647.0) return vbs::Value::Integer(int32_t(d));
    return vbs::Value::Double(d);
  }
  if (value.isString()) return vbs::Value::String(ScriptTextOf(value.toString()));
  // Tested before the object cases at the end, into which a Date would fall too. The serial
  // carries no zone, so local time is used. The time of day goes in as seconds with their
  // fraction: 01:00:01.5 is 3601.5.
  if (value.isDate()) {
    const QDateTime t = value.toDateTime().toLocalTime();
    double serial = 0;
    vbs::MakeDate(t.date().year(), t.date().month(), t.date().day(), t.time().msecsSinceStartOfDay() / 1000.0, serial);
    return vbs::Value::Date(serial);
  }
  if (value.isArray()) {
    std::vector<vbs::Value> items;
    const int n = value.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i) items.push_back(ToScript(value.property(quint32(i))));
    return vbs::Value::ArrayOf(std::move(items));
  }
  // A marker with an id that objects_ does not have is treated like any other object of the
  // script.
  const QJSValue id = value.property(QStringLiteral("__vbsObject"));
  if (id.isNumber()) {
    const auto it = objects_.find(id.toInt());
    if (it != objects_.end()) return vbs::Value::Object(it->second);
  }
  // Kept whole inside a wrapper, so functions and object literals can be stored and later given
  // back by FromScript.
  return vbs::Value::Object(std::make_shared<JsValueObject>(value));
}

// Converts what the VBScript objects return. One of the host's objects leaves as a marker, which
// the prelude's wrap makes into a proxy, also when it is an element of an array.
QJSValue JsHost::FromScript(const vbs::Value& value)
{
  switch (value.type()) {
    case vbs::Type::Empty:
      return QJSValue(QJSValue::UndefinedValue);
    case vbs::Type::Null:
      return QJSValue(QJSValue::NullValue);
    case vbs::Type::Boolean:
      return QJSValue(value.AsBool());
    case vbs::Type::Byte:
    case vbs::Type::Integer:
    case vbs::Type::Long:
      return QJSValue(value.AsInt());
    case vbs::Type::Single:
    case vbs::Type::Double:
    case vbs::Type::Currency:
      return QJSValue(value.AsDoubleRaw());
    case vbs::Type::Date: {
      const vbs::DateParts p = vbs::SplitDate(value.AsDoubleRaw());
      // Built as local time, matching the way ToScript takes a Date apart. Only hour, minute and
      // second are handed over, so a fraction of a second does not survive the way back.
      return engine_.toScriptValue(QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second)));
    }
    case vbs::Type::String:
      return QJSValue(TextOfScript(value.AsString()));
    case vbs::Type::Array: {
      const auto& items = value.AsArray()->items;
      QJSValue array = engine_.newArray(quint32(items.size()));
      for (size_t i = 0; i < items.size(); ++i) array.setProperty(quint32(i), FromScript(items[i]));
      return array;
    }
    case vbs::Type::Object: {
      if (!value.AsObject()) return QJSValue(QJSValue::NullValue);
      // Tested before the marker is made: a value of the script's own goes back as it is and needs
      // no id.
      if (auto* own = dynamic_cast<JsValueObject*>(value.AsObject().get())) return own->value;
      QJSValue marker = engine_.newObject();
      // The property's name has to be the one that ToScript and the prelude's wrap look for.
      marker.setProperty(QStringLiteral("__vbsObject"), Register(value.AsObject()));
      return marker;
    }
  }
  return {};
}

// The prelude comes here for program names other than "Tarvix", in any letter case, and makes the
// id into a proxy.
int JsHost::createStandard(const QString& progId)
{
  if (auto object = vbs::CreateStandardObject(progId.toLatin1().toStdString())) return Register(object);
  Throw(vbs::ScriptError(429, "Automation server can't create object"));
  return -1;
}

// The prelude calls this while it builds WScript, so the arguments are settled before the script's
// first statement runs.
int JsHost::argumentsObject()
{
  std::vector<std::string> arguments;
  for (const QString& a : settings_.arguments) arguments.push_back(ScriptTextOf(a));
  return Register(vbs::MakeArgumentsObject(arguments));
}

// An unknown id is answered with "property" and not with an exception; the read that follows then
// raises it in Object.
QString JsHost::objKind(int id, const QString& name) const
{
  const auto it = objects_.find(id);
  const bool method = it != objects_.end() && it->second->IsMethod(name.toLatin1().toStdString());
  return method ? QStringLiteral("method") : QStringLiteral("property");
}

// The objects answer property reads and method calls alike through Call, so a read is a call
// without arguments.
QJSValue JsHost::objGet(int id, const QString& name)
{
  return objCall(id, name, engine_.newArray(0));
}

void JsHost::objPut(int id, const QString& name, const QJSValue& value)
{
  vbs::ScriptObject* object = Object(id);
  if (!object) return;
  // A C++ exception must not travel through the engine that called this method, so it is caught
  // here and raised again as a script error. objCall, objPutItem and objItems do the same.
  try {
    object->Put(name.toLatin1().toStdString(), ToScript(value));
  } catch (const vbs::ScriptError& e) {
    Throw(e);
  }
}

// An empty name calls the object itself, as in "d(k)"; the prelude also uses it for toString and
// valueOf. The arguments are converted into a list of their own, and unlike in `call` nothing
// written into that list goes back to the script.
QJSValue JsHost::objCall(int id, const QString& name, const QJSValue& args)
{
  vbs::ScriptObject* object = Object(id);
  if (!object) return {};
  std::vector<vbs::Value> values;
  const int n = args.property(QStringLiteral("length")).toInt();
  // From (1, undefined, undefined) the trimming below leaves one value; (1, undefined, 3) stays
  // whole, since it works from the end only.
  for (int i = 0; i < n; ++i) values.push_back(ToScript(args.property(quint32(i))));
  // Omitted trailing arguments are left out, as VBScript leaves them.
  while (!values.empty() && values.back().IsEmpty()) values.pop_back();
  try {
    return FromScript(object->Call(name.toLatin1().toStdString(), values));
  } catch (const vbs::ScriptError& e) {
    Throw(e);
    return {};
  }
}

// Carries out "d.Item(k) = v", or "d(k) = v" with an empty name: `args` holds the subscripts the
// prelude kept under the item key, `value` the right side. For "+=" the prelude first reads the
// item through objCall with the same subscripts. Subscripts are not trimmed here.
void JsHost::objPutItem(int id, const QString& name, const QJSValue& args, const QJSValue& value)
{
  vbs::ScriptObject* object = Object(id);
  if (!object) return;
  std::vector<vbs::Value> values;
  const int n = args.property(QStringLiteral("length")).toInt();
  for (int i = 0; i < n; ++i) values.push_back(ToScript(args.property(quint32(i))));
  try {
    object->PutItem(name.toLatin1().toStdString(), values, ToScript(value));
  } catch (const vbs::ScriptError& e) {
    Throw(e);
  }
}

// Fetches the whole collection at once for the prelude's Enumerator, which then walks an array of
// its own. Entries added or removed during the script's loop do not show in it.
QJSValue JsHost::objItems(int id)
{
  vbs::ScriptObject* object = Object(id);
  if (!object) return {};
  try {
    return FromScript(vbs::Value::ArrayOf(object->Enumerate()));
  } catch (const vbs::ScriptError& e) {
    Throw(e);
    return {};
  }
}

// The prelude has already joined the arguments of WScript.Echo with blanks into one line.
void JsHost::echo(const QString& line)
{
  console_.Echo(line);
}

void JsHost::sleep(int milliseconds)
{
  // Blocks the thread the script runs on. Zero and negative times return at once; the test also
  // guards the cast, which would turn a negative number into a very long wait.
  if (milliseconds > 0) QThread::msleep(unsigned(milliseconds));
}

// Ends the script from inside one of its own calls. An interrupted engine aborts the evaluation
// with an error, so the flag and the code are what tell RunJsSource that the script asked for its
// end and did not fail.
void JsHost::quit(int code)
{
  quit_ = true;
  exitCode_ = code;
  engine_.setInterrupted(true);
}

// Returns 0 after a normal end, the script's own code after WScript.Quit, and 1 after an uncaught
// error has been shown. Each run has an engine and a host of its own, so globals set by one script
// are not seen by the next.
int RunJsSource(const QString& source, const QString& path, const HostSettings& settings, HostConsole& console)
{
  // Declared before the host and so destroyed after it, because the host's objects can hold script
  // values that belong to this engine.
  QJSEngine engine;
  JsHost host(engine, settings, console);
  // The host lives on the stack. Without this line newQObject would hand an object without a
  // parent to the garbage collector, which would delete it.
  QJSEngine::setObjectOwnership(&host, QJSEngine::CppOwnership);
  // The prelude evaluates to a function; its definitions come into being only with the call below.
  const QJSValue prelude = engine.evaluate(QString::fromLatin1(js_bridge_detail::kPrelude));
  // "/s/t.js" gives "t.js". Without a slash lastIndexOf returns -1, and the whole path is the
  // name.
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  // The order must match the prelude's parameters: host, script name, script's full name, host's
  // full name, host's folder.
  const QJSValue globals = prelude.call({engine.newQObject(&host), QJSValue(name), QJSValue(path),
                                         QJSValue(QCoreApplication::applicationFilePath()),
                                         QJSValue(QCoreApplication::applicationDirPath())});
  engine.globalObject().setProperty(QStringLiteral("ActiveXObject"), globals.property(QStringLiteral("ActiveXObject")));
  // Date and Error take the place of the engine's own, and the two "__vbs" names must be global
  // because EngineSource writes them into the script's text. jscriptError is not made global; it
  // is called only from the error report below.
  for (const char* name :
       {"Date", "Error", "WScript", "GetObject", "Enumerator", "VBArray", "__vbsItem", "__vbsItemTarget",
        "ScriptEngine", "ScriptEngineMajorVersion", "ScriptEngineMinorVersion", "ScriptEngineBuildVersion"}) {
    const QString key = QString::fromLatin1(name);
    engine.globalObject().setProperty(key, globals.property(key));
  }
  // The engine fills this for whatever is thrown. For a value that is no Error it is the only sign
  // of failure: after "throw 5" the result is just 5.
  QStringList trace;
  // Lines count from 1 and EngineSource keeps them in place, so the engine's line numbers are
  // those of the script file. The path given as file name is what ScriptLine and TraceLine look
  // for.
  const QJSValue result = engine.evaluate(js_bridge_detail::EngineSource(source), path, 1, &trace);
  // Asked before the error test: after a quit the result is the error of the interruption, which
  // must not be shown.
  if (host.quitRequested()) return host.exitCode();
  if (result.isError() || !trace.isEmpty()) {
    // Named by the line, JScript's number and its text, as the VBScript errors are.
    const QJSValue info = result.isError() ? result : globals.property(QStringLiteral("jscriptError")).call({result});
    // The low 16 bits are JScript's own number: 0x800A01AD is shown as 429. An engine error that
    // jscriptError does not recognise is shown as 0.
    const uint32_t number = uint32_t(info.property(QStringLiteral("number")).toInt()) & 0xFFFFu;
    // For an error raised by the engine this runs the prelude's getter, which turns "x is not
    // defined" into "'x' is undefined".
    const QString text = info.property(QStringLiteral("description")).toString();
    // An Error carries its own stack; another thrown value has only the trace.
    const int line =
        result.isError() ? js_bridge_detail::ScriptLine(result, path) : js_bridge_detail::TraceLine(trace, path);
    console.ShowError(QStringLiteral("%1(%2) error %3: %4").arg(path).arg(line).arg(number).arg(text));
    return 1;
  }
  return 0;
}

}  // namespace quorra::scripthost
