#include "platform/ui/qt_file_dialog_service.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRegularExpression>
#include <QSize>

#include "platform/ansi_text.h"
#include "platform/file_stream.h"
#include "platform/message_service.h"
#include "platform/ui/fitting_scroll.h"

namespace quorra {

namespace {

std::map<std::string, FileDialogPanelFactory>& PanelFactories()
{
  static std::map<std::string, FileDialogPanelFactory> factories;
  return factories;
}

// Icons and type names from a file's name and kind, never from its content. The dialog's own
// provider reads every file it lists to guess its type, on the UI thread: a /proc file that waits
// for data (or a fifo) stopped the program there for good.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override
  {
    return icon(info.isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
  }
  QString type(const QFileInfo& info) const override
  {
    if (info.isDir()) return QStringLiteral("Folder");
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
  }
};

// A name the field shows without the operator having typed it (the proposed one, or a file picked
// in the list) is selected whenever the field takes the focus other than by a click, which places
// the cursor. Qt selects it only for focus by the keyboard, not when the window manager activates
// the dialog; the system's own dialogs select it either way, so that typing replaces it.
class ProposedNameSelector : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    auto* name = qobject_cast<QLineEdit*>(watched);
    if (name && event->type() == QEvent::FocusIn && !name->isModified()) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason) name->selectAll();
    }
    return false;
  }
};

void SelectProposedName(QLineEdit& name)
{
  name.selectAll();
  name.installEventFilter(new ProposedNameSelector(&name));
}

// The request's filter (1 for the first) that the dialog names `selected`; with the details hidden
// the dialog names it by the caption alone.
int FilterIndexNamed(const QString& selected, const FileDialogRequest& request)
{
  for (size_t i = 0; i < request.filters.size(); ++i) {
    if (selected == AnsiToQString(request.filters[i].caption) || selected == QtNameFilter(request.filters[i]))
      return static_cast<int>(i) + 1;
  }
  return 1;
}

}  // namespace

void RegisterFileDialogPanel(const std::string& templateName, FileDialogPanelFactory factory)
{
  PanelFactories()[templateName] = std::move(factory);
}

QString QtNameFilter(const FileDialogFilter& filter)
{
  // With the filter details hidden the dialog shows the text before the last parenthesis, so the
  // caption stays exactly as given whatever the pattern reads.
  const QString pattern = filter.pattern == "*.*" ? QStringLiteral("*") : QString::fromLocal8Bit(filter.pattern);
  return AnsiToQString(filter.caption) + QStringLiteral(" (") + pattern + QStringLiteral(")");
}

void UseProgramFileDialog(QFileDialog& dialog)
{
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  static NameOnlyIconProvider iconProvider;
  dialog.setIconProvider(&iconProvider);
}

void SetUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request)
{
  dialog.setWindowTitle(AnsiToQString(request.title));
  UseProgramFileDialog(dialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setOption(QFileDialog::ReadOnly, !request.saveDialog);
  dialog.setAcceptMode(request.saveDialog ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.dialogAsksOverwrite);
  dialog.setFileMode(request.folderOnly          ? QFileDialog::Directory
                     : request.multipleSelection ? QFileDialog::ExistingFiles
                     : request.mustExist         ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::ShowDirsOnly, request.folderOnly);
  dialog.setSizeGripEnabled(true);
  QStringList filters;
  for (const FileDialogFilter& f : request.filters) filters << QtNameFilter(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex : 1;
    dialog.selectNameFilter(filters[index - 1]);
  }
  // A name typed without a suffix takes the one of the filter the user chose ("*.js": ".js"), as
  // the name is found after the dialog (TypedNameSuffix).
  const FileDialogRequest suffixes = request;
  const auto takeSuffix = [&dialog, suffixes](const QString& chosen) {
    dialog.setDefaultSuffix(QString::fromLocal8Bit(TypedNameSuffix(suffixes, FilterIndexNamed(chosen, suffixes))));
  };
  takeSuffix(dialog.selectedNameFilter());
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, takeSuffix);
  if (!request.initialFolder.empty()) dialog.setDirectory(QString::fromLocal8Bit(request.initialFolder));
  if (!request.initialName.empty()) {
    dialog.selectFile(QString::fromLocal8Bit(request.initialName));
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) SelectProposedName(*name);
  }
  if (request.panel.empty()) return;
  const auto factory = PanelFactories().find(request.panel);
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (factory == PanelFactories().end() || !grid) return;
  QWidget* panel = factory->second(&dialog);
  if (!panel) return;
  // The dialog took its size before the panel came: it grows by the panel's height, so the file
  // list keeps the rows it had and the panel its own, as far as the screen's free height allows
  // (less room for the title bar).
  const QSize before = dialog.size();
  grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
  const QSize panelSize = panel->sizeHint();
  QSize wanted(
      std::max(before.width(), panelSize.width() + grid->contentsMargins().left() + grid->contentsMargins().right()),
      before.height() + panelSize.height() + std::max(grid->verticalSpacing(), 0));
  if (const QSize room = RoomOnScreen(dialog); room.isValid()) wanted = wanted.boundedTo(room);
  dialog.resize(wanted);
}

int SelectedFilterIndex(const QFileDialog& dialog, const FileDialogRequest& request)
{
  return FilterIndexNamed(dialog.selectedNameFilter(), request);
}

namespace {

// The dialog whose confirmation its panel may refuse. The program reads and writes a file whatever
// the letter case of its name, so the dialog takes a typed name the same way: in an open dialog a
// name in another case, or without the suffix the dialog adds in its own case ("sim2" for
// "sim2.def" where ".DEF" is added), opens the file that is there, and the Open button says so;
// in a save dialog that asks before replacing a file, the file such a name would replace is named
// in the question, as one of the exact name is.
class PanelCheckedFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  // The command's own "file this name writes": the dialog then asks about that file only.
  void AskThrough(std::function<std::string(const std::string&)> writtenFile)
  {
    m_writtenFile = std::move(writtenFile);
    if (m_writtenFile) setOption(DontConfirmOverwrite, true);
  }

  // Once the dialog is set up: the Open button is offered for a name found in any case.
  void OfferNamesInAnyCase()
  {
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit || !Opening()) return;
    // After the dialog's own handlers, which disable the button for a name not found as typed.
    connect(edit, &QLineEdit::textChanged, this, [this] { OfferFoundNames(); });
    connect(this, &QFileDialog::filterSelected, this, [this] { OfferFoundNames(); });
  }

  void accept() override
  {
    auto* panel = findChild<FileDialogPanel*>();
    if (panel && !panel->TakesWhatWasTyped()) return;
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A pattern in the name field, typed or proposed ("*.def"), lists the files it matches
    // instead of naming a file: the dialog stays open on that list.
    if (edit && fileMode() != Directory && ListMatching(edit->text().trimmed())) return;
    if (edit && m_writtenFile && acceptMode() == AcceptSave && fileMode() == AnyFile) {
      if (MayReplaceWrittenFile(edit->text().trimmed())) QFileDialog::accept();
      return;
    }
    const bool replaceAsked = acceptMode() == AcceptSave && fileMode() == AnyFile && !testOption(DontConfirmOverwrite);
    if (!edit || (!Opening() && !replaceAsked)) {
      QFileDialog::accept();
      return;
    }
    const QString typed = edit->text();
    const Found found = FindTypedNames(typed);
    // Of a list of names the dialog takes the files it finds and drops a name of no file without a
    // word: such a name is said as a single one is.
    if (Opening() && found.paths.size() > 1 && !found.missing.isEmpty()) {
      QMessageBox::warning(this, windowTitle(),
                           tr("%1\nFile not found.\nPlease verify the correct file name was given.")
                               .arg(QFileInfo(found.missing).fileName()));
      return;
    }
    // A save dialog takes a single name; a list of names is the dialog's own to refuse.
    const bool take = found.changed && (Opening() || found.paths.size() == 1);
    if (take) edit->setText(JoinNames(found.paths));
    QFileDialog::accept();
    // Still open (the replace question answered No): the name is given back as it was typed.
    if (take && isVisible()) edit->setText(typed);
  }

 private:
  // Whether the name typed may be taken: true when the file the command writes for it is new, or
  // the operator lets it be replaced. A folder, a list or a pattern is the dialog's own to take.
  bool MayReplaceWrittenFile(const QString& field)
  {
    // A save takes one name: the one typed, or the first of quoted names, as the dialog hands it on.
    const QStringList names = TypedNames(field);
    const QString typed = names.isEmpty() ? QString() : names.front().trimmed();
    if (typed.isEmpty()) return true;
    const QString typedPath = QDir(directory()).filePath(typed);
    if (QFileInfo(typedPath).isDir()) return true;
    QString chosen = typedPath;
    // The suffix the dialog adds, as it adds it: to a name without any ".".
    if (!defaultSuffix().isEmpty() && !QFileInfo(typedPath).fileName().contains(QLatin1Char('.')))
      chosen += QLatin1Char('.') + defaultSuffix();
    const QString written = QString::fromLocal8Bit(m_writtenFile(QDir::cleanPath(chosen).toLocal8Bit().toStdString()));
    const QFileInfo target(written);
    if (written.isEmpty() || !target.exists() || target.isDir()) return true;
    // Named as it stands, with its folder where the write goes elsewhere than the folder shown.
    const QString named = target.absolutePath() == QFileInfo(QDir::cleanPath(chosen)).absolutePath()
                              ? target.fileName()
                              : QDir::toNativeSeparators(target.absoluteFilePath());
    return QMessageBox::warning(this, windowTitle(), tr("%1 already exists.\nDo you want to replace it?").arg(named),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  }

  std::function<std::string(const std::string&)> m_writtenFile;

  struct Found {
    QStringList paths;     // each typed name, the ones found in another case as the file's path
    bool changed = false;  // a name was found in another case
    bool all = false;      // every name names a file, in some case
    QString missing;       // the first name of no file
  };

  // Lists the files of the folder that `typed` matches when it is a pattern of names (several
  // separated by ';' or blanks), in any letter case as the filters match; false for a name.
  bool ListMatching(const QString& typed)
  {
    if (typed.contains(QLatin1Char('"')) || typed.contains(QLatin1Char('/')) ||
        (!typed.contains(QLatin1Char('*')) && !typed.contains(QLatin1Char('?'))))
      return false;
    auto* model = findChild<QFileSystemModel*>();
    if (!model) return false;
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    model->setNameFilters(typed.split(separators, Qt::SkipEmptyParts));
    return true;
  }

  bool Opening() const
  {
    return acceptMode() == AcceptOpen && (fileMode() == ExistingFile || fileMode() == ExistingFiles);
  }

  // The names as the dialog reads its field: one name, or several each in double quotes.
  static QStringList TypedNames(const QString& typed)
  {
    if (!typed.contains(QLatin1Char('"'))) return {typed.trimmed()};
    QStringList names;
    const QStringList tokens = typed.split(QLatin1Char('"'));
    for (int i = 1; i < tokens.size(); i += 2) names << tokens[i];
    return names;
  }

  static QString JoinNames(const QStringList& paths)
  {
    if (paths.size() == 1) return paths.front();
    QStringList quoted;
    for (const QString& path : paths) quoted << QLatin1Char('"') + path + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
  }

  Found FindTypedNames(const QString& typed) const
  {
    Found found;
    const QStringList names = TypedNames(typed);
    if (names.isEmpty() || (fileMode() == ExistingFile && names.size() > 1)) return found;
    found.all = true;
    for (const QString& name : names) {
      // A pattern is the dialog's own to take.
      if (name.isEmpty() || name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) return {};
      const QString typedPath = QDir(directory()).filePath(name);
      const QString path = QString::fromLocal8Bit(TypedNamePath(directory().absolutePath().toLocal8Bit().toStdString(),
                                                                name.toLocal8Bit().toStdString(),
                                                                defaultSuffix().toLocal8Bit().toStdString()));
      if (QFileInfo(path).isFile()) {
        // The file the name stands for, as the program reads and writes it, is what the dialog takes.
        found.paths << (path == typedPath ? name : path);
        found.changed = found.changed || path != typedPath;
      } else {
        found.paths << name;
        found.all = false;
        if (found.missing.isEmpty()) found.missing = path;
      }
    }
    return found;
  }

  void OfferFoundNames()
  {
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!open || !edit || open->isEnabled()) return;
    const Found found = FindTypedNames(edit->text());
    if (found.changed && found.all) open->setEnabled(true);
  }
};

}  // namespace

FileDialogResult QtFileDialogService::RunOpenFileDialog(const FileDialogRequest& request)
{
  PanelCheckedFileDialog dialog(qobject_cast<QWidget*>(request.owner));
  SetUpFileDialog(dialog, request);
  dialog.OfferNamesInAnyCase();
  if (request.saveDialog) dialog.AskThrough(request.writtenFile);
  FileDialogResult result;
  result.accepted = dialog.exec() == QDialog::Accepted;
  // A typed name may lead into a folder that is not there; the dialog asks again rather than
  // hand the caller a path it cannot write. The box belongs to the dialog's owner, as every box
  // of the program does: the accepted dialog is hidden by now, and a box of a hidden window is
  // out of reach of assistive tools.
  while (result.accepted && request.folderMustExist && !dialog.selectedFiles().isEmpty() &&
         !QFileInfo(dialog.selectedFiles().front()).dir().exists()) {
    MessageBoxRequest box;
    box.owner = request.owner;
    box.caption = QStringToAnsi(dialog.windowTitle());
    box.text = QStringToAnsi(QFileInfo(dialog.selectedFiles().front()).path()) +
               "\nPath does not exist.\nPlease verify the correct path was given.";
    CurrentMessageService().Show(box);
    result.accepted = dialog.exec() == QDialog::Accepted;
  }
  result.filterIndex = SelectedFilterIndex(dialog, request);
  if (result.accepted) {
    for (const QString& path : dialog.selectedFiles()) result.paths.push_back(path.toLocal8Bit().toStdString());
  }
  return result;
}

}  // namespace quorra
