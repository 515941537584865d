#include "data/scanner_listing.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>

#include "data/settings_io.h"
#include "data/settings_names.h"
#include "platform/file_stream.h"

namespace quorra {

CScannerListDlg g_scannerListDlg;

namespace {

ScannerListBackEnd* g_backEnd = nullptr;

}  // namespace

int TestScannerListBackEnd::Run(const std::string& message, const std::vector<std::string>& entries, int& selected)
{
    messages.push_back(message);
    shownEntries.push_back(entries);
    if (replies.empty()) {
        selected = -1;
        return 2;
    }
    Reply reply = replies.front();
    replies.erase(replies.begin());
    selected = reply.selected;
    return reply.result;
}

void InstallScannerListBackEnd(ScannerListBackEnd* backEnd)
{
    g_backEnd = backEnd;
}

std::vector<std::string> CScannerListDlg::ListScannerFiles() const
{
    std::vector<std::string> names;
    std::string folder = ResolvePathCase(std::string(g_programFolder) + "Hardware/");
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    const std::string suffix = "." + extension;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > suffix.size() &&
            strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0)
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void CScannerListDlg::TakeSelection(const std::vector<std::string>& entries, int selected)
{
    chosenName[0] = '\0';
    if (selected < 0 || selected >= static_cast<int>(entries.size()))
        return;
    CopyField(chosenName, entries[selected].c_str());
    StripShortExtension(chosenName);
}

int CScannerListDlg::DoModal()
{
    const std::vector<std::string> entries = ListScannerFiles();
    int selected = -1;
    int result = g_backEnd ? g_backEnd->Run(message, entries, selected) : 2;
    // The name is taken when the window closes, for OK and for Cancel alike.
    TakeSelection(entries, selected);
    return result;
}

std::string ChooseScanner(const std::string& message, const char* extension)
{
    CScannerListDlg& dialog = g_scannerListDlg;
    dialog.message = message;
    dialog.extension = extension;
    if (dialog.DoModal() != 1)
        return {};
    return dialog.chosenName;
}

}  // namespace quorra
