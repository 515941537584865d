#pragma once
// The program's message boxes: every report and question to the operator goes through these, so
// all boxes share the caption "Tarvix", the main window as owner and the stay-on-top style. Texts
// are Windows-1252. Each returns the box's result (1 OK, 2 Cancel, 6 Yes, 7 No, 0 when the box could
// not be shown). The window argument is ignored except by AskYesNoOwned. Callable from any thread.
#include "platform/message_service.h"
#include "platform/window_handle.h"

namespace quorra {

// The caption of every box.
inline constexpr const char* kBoxCaption = "Tarvix";

// The program-wide answer of a cancelled question.
inline constexpr char kCancelAnswer = 27;

int ShowWarning(WindowHandle window, const char* text);      // OK, exclamation
int ShowInformation(WindowHandle window, const char* text);  // OK, information: a report of success
int ShowStopMessage(WindowHandle window, const char* text);  // OK, stop
int ShowError(WindowHandle window, const char* text);        // OK, stop
int AskYesNo(WindowHandle window, const char* text);         // Yes/No, question: 6 or 7
int AskYesNoOwned(WindowHandle window, const char* text);    // as AskYesNo, owned by window
int AskYesNoCancel(WindowHandle window, const char* text);   // 6, 7 or 2
int AskOkCancel(WindowHandle window, const char* text);      // 1 or 2
// The one question before a file is replaced: "<path> already exists! Overwrite ?", Yes or No.
int ConfirmOverwrite(const char* path);
// "Program has encountered a severe problem:\n" followed by text, shown like ShowError.
int ShowSevereProblem(WindowHandle window, const char* text);

// Mode 1: a single OK button with the exclamation icon; any other mode: Yes and No with the question
// icon. Unless currentAnswer is 'O' or 'C' the second button is the default, so a stray Enter answers
// No. OK or Yes stores 'O' in *answer; No, or a box that could not be shown, stores 27. Returns 1.
int AskConfirmation(WindowHandle window, int mode, const char* text, char currentAnswer, char* answer);

}  // namespace quorra
