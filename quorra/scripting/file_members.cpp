// Files, folders and the preference set: the data folder, file searches, the file chooser, loading
// and saving image data and the raw-file options. Paths from scripts go through
// TranslateScriptPath, so scripts written for Windows find their files here.
#include "scripting/automation_object.h"
#include "scripting/script_paths.h"

#include "app/app_windows.h"
#include "data/acquired_data_saving.h"
#include "data/buffer_banks.h"
#include "data/data_folder.h"
#include "data/open_commands.h"
#include "data/preference_file.h"
#include "data/raw_import.h"
#include "data/settings_names.h"
#include "platform/ansi_text.h"
#include "platform/file_dialog_service.h"

#include <cctype>
#include <cstring>

namespace quorra::automation {

namespace {

// The search of FindFirstFile and GetNextFile: one for the program, as scripts expect.
struct FileSearch {
    bool open = false;
    std::vector<std::string> names;
    size_t next = 0;
};
FileSearch g_fileSearch;

Value NameWithoutExtension(std::string name)
{
    // A '.' among the last four characters ends the name.
    const size_t from = name.size() >= 4 ? name.size() - 4 : 0;
    const size_t dot = name.find('.', from);
    if (dot != std::string::npos)
        name.resize(dot);
    return Value::MakeString(AnsiToQString(name));
}

Value GetDataPath(MemberCall& c)
{
    c.self.pathBuffer = std::string(g_dataFolder.drive) + g_dataFolder.directory;
    return Value::MakeString(AnsiToQString(c.self.pathBuffer));
}

void PutDataPath(MemberCall& c)
{
    std::string path = TranslateScriptPath(c.Ansi(0));
    if (path.empty())
        return;
    // A file name at the end is dropped: the folder is what remains up to the last '/'.
    path.resize(path.rfind('/') + 1);
    if (path.size() >= sizeof g_dataFolder.directory)
        return;
    g_dataFolder.drive[0] = '\0';
    std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", path.c_str());
}

Value NextFound()
{
    if (!g_fileSearch.open)
        return Value::MakeString({});
    if (g_fileSearch.next >= g_fileSearch.names.size()) {
        g_fileSearch = FileSearch{};
        return Value::MakeString({});
    }
    return NameWithoutExtension(g_fileSearch.names[g_fileSearch.next++]);
}

Value CallFindFirstFile(MemberCall& c)
{
    g_fileSearch = FileSearch{};
    const std::string folder = TranslateScriptPath(c.Ansi(0) + "/");
    if (folder.empty())
        return Value::MakeString({});
    g_fileSearch.names = FilesWithExtension(folder, c.Ansi(1));
    g_fileSearch.open = !g_fileSearch.names.empty();
    return NextFound();
}

Value CallGetNextFile(MemberCall&) { return NextFound(); }

Value CallGetFilenameComponents(MemberCall& c)
{
    FileDialogRequest request;
    request.owner = MainFrameWindow();
    request.title = c.Ansi(0);
    request.filters = {{"Data files(*.STP)", "*.STP"}};
    request.defaultExtension = "STP";
    request.mustExist = true;
    const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
    std::string folder, name, extension, prefix;
    int32_t number = 0;
    if (result.accepted && !result.paths.empty()) {
        const std::string& path = result.paths.front();
        const size_t slash = path.rfind('/');
        folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        const std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
        const size_t dot = title.rfind('.');
        name = dot == std::string::npos ? title : title.substr(0, dot);
        const size_t pathDot = path.rfind('.');
        if (pathDot != std::string::npos && (slash == std::string::npos || pathDot > slash))
            extension = path.substr(pathDot + 1, 3);
        size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        // A name of digits only has neither prefix nor number.
        if (digits > 0) {
            prefix = name.substr(0, digits);
            const std::string tail = name.substr(digits).substr(0, 9);
            number = tail.empty() ? 0 : int32_t(std::stol(tail));
        }
    }
    c.Out(1) = Value::MakeString(AnsiToQString(folder));
    c.Out(2) = Value::MakeString(AnsiToQString(name));
    c.Out(3) = Value::MakeString(AnsiToQString(extension));
    c.Out(4) = Value::MakeString(AnsiToQString(prefix));
    c.Out(5) = Value::MakeLong(number);
    return Value::MakeShort(0);
}

Value CallBrowseForFolder(MemberCall& c)
{
    FileDialogRequest request;
    request.owner = MainFrameWindow();
    request.title = c.Ansi(0).empty() ? std::string("Folder for Scripting data") : c.Ansi(0);
    request.folderOnly = true;
    const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
    if (!result.accepted || result.paths.empty())
        return Value::MakeString({});
    return Value::MakeString(AnsiToQString(result.paths.front()));
}

Value CallLoadDataFile(MemberCall& c)
{
    const std::string given = c.Ansi(0);
    if (given.empty())
        return Value::MakeShort(int16_t(OpenDataFileCommand(234, MainFrameWindow(), nullptr)));
    const std::string path = TranslateScriptPath(given);
    if (path.empty())
        return Value::MakeShort(-1);
    return Value::MakeShort(int16_t(OpenDataFileCommand(234, MainFrameWindow(), path.c_str())));
}

Value CallLoadData(MemberCall&)
{
    return Value::MakeShort(int16_t(OpenDataFileCommand(kLoadDataCommand, MainFrameWindow(), nullptr)));
}

Value CallSaveData(MemberCall&)
{
    SaveDataCommand(235, MainFrameWindow());
    return Value::MakeShort(0);
}

Value CallSetRawFileParameters(MemberCall& c)
{
    RawImportOptions& o = g_rawImportOptions;
    o.columns = c.Short(0);
    o.rows = c.Short(1);
    o.skipBytes = c.Short(2);
    o.swapBytes = c.Bool(3) ? 1 : 0;
    o.ascii = c.Bool(4) ? 1 : 0;
    o.sixteenBits = c.Bool(5) ? 1 : 0;
    o.signedData = c.Bool(6) ? 1 : 0;
    return Value::MakeShort(0);
}

Value CallUpdateEnvironment(MemberCall&)
{
    SaveEnvironmentFile(g_bufferTable, g_scanSettings, g_settingsFileNames.preferenceSet, ".env", 1);
    return Value::MakeBool(true);
}

constexpr MemberHandler kFileMembers[] = {
    {61, GetDataPath, PutDataPath, nullptr},
    {116, nullptr, nullptr, CallUpdateEnvironment},
    {134, nullptr, nullptr, CallSetRawFileParameters},
    {140, nullptr, nullptr, CallGetNextFile},
    {141, nullptr, nullptr, CallFindFirstFile},
    {143, nullptr, nullptr, CallLoadDataFile},
    {184, nullptr, nullptr, CallSaveData},
    {185, nullptr, nullptr, CallLoadData},
    {202, nullptr, nullptr, CallGetFilenameComponents},
    {203, nullptr, nullptr, CallBrowseForFolder},
};

}  // namespace

std::span<const MemberHandler> FileMemberHandlers() { return kFileMembers; }

}  // namespace quorra::automation
