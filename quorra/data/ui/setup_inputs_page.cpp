/*
 * Shows the input calibration boxes and carries finished edits back into the working values behind
 * m_state.io. Refresh copies those values into the boxes, OnBoxChanged copies one box back, and
 * OnApply hands the values to the controller as a trial. m_filling is raised while Refresh writes,
 * so that a box filled by the page is not taken for an edit.
 */
#include "data/ui/setup_inputs_page.h"

#include <optional>

#include <QLineEdit>

#include "data/ui/channel_rows.h"
#include "platform/ui/value_field.h"

namespace quorra {

PrefPageCalibr::PrefPageCalibr(const SetupPageState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
  auto* layout = new QGridLayout(this);
  AddChannelRows(this, layout, 0, kInputRows, 13, m_boxes);
  for (auto& [id, box] : m_boxes)
    connect(box, &QLineEdit::editingFinished, this, [this, id = id] { OnBoxChanged(id); });
  Refresh();
  m_initialized = true;
}

QLineEdit* PrefPageCalibr::Box(int id) const
{
  auto it = m_boxes.find(id);
  return it == m_boxes.end() ? nullptr : it->second;
}

void PrefPageCalibr::showEvent(QShowEvent* event)
{
  Refresh();
  QWidget::showEvent(event);
}

void PrefPageCalibr::Refresh()
{
  if (!m_state.io) return;
  m_filling = true;
  for (auto& [id, box] : m_boxes) {
    // A box with the focus keeps its text, so a refresh does not wipe out a number being typed.
    if (const float* field = InputBoxField(id, *m_state.io); field && !box->hasFocus())
      box->setText(QString::fromLatin1(FormatChannelValue(*field).c_str()));
    box->setEnabled(true);
  }
  m_filling = false;
}

void PrefPageCalibr::OnBoxChanged(int id)
{
  if (m_filling || !m_state.io) return;
  float* field = InputBoxField(id, *m_state.io);
  QLineEdit* box = Box(id);
  if (!field || !box) return;
  // Taken when the operator is done with the box: "-" or "1e" on the way to a number are no refusal.
  // A box only passed through still shows the stored value: its rounded text is not taken.
  const QString text = box->text();
  const std::optional<float> typed =
      TakeEditedFieldNumber(box, QString::fromLatin1(FormatChannelValue(*field).c_str()));
  if (!typed) return;
  bool limited = false;
  const std::optional<ValueLimits> limits = ChannelBoxLimits(id);
  // Kept from before the store, so the message can tell a change from none: with an upper limit of
  // 10 and 10 stored, typing 12 stores 10 again and *field != old is false.
  const float old = *field;
  *field = limits ? limits->Limit(*typed, limited) : *typed;
  if (limited) {
    box->setText(QString::fromLatin1(FormatChannelValue(*field).c_str()));
    SayFieldBounded(box, text, *typed, limits->low, limits->high, CaptionName(box->accessibleName()),
                    CaptionUnit(box->accessibleName()).c_str(), *field != old);
  }
  RaiseFlag(m_state.changedController);
  if (m_initialized) m_modified = true;
}

void PrefPageCalibr::OnApply()
{
  // Without a record or io nothing is sent, yet the page still counts as unmodified afterwards.
  if (m_state.record && m_state.io) TryCalibrationOnController(*m_state.record, *m_state.io, SendInputsTrial);
  m_modified = false;
}

}  // namespace quorra
