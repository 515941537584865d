/*
 * Passes a buffer's record to the controller through sends that build on each other: the full send
 * calls the bias settings, which call the bare bias, and later the tip move. The tip move compares
 * the new start with the last one sent, remembered here across buffers, to decide whether to lift.
 * Functions that take a buffer number ignore one outside the table.
 */
#include "control/scan_parameter_handoff.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "app/services.h"
#include "control/controller_base.h"
#include "control/controller_records.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/servo_settings.h"
#include "data/buffer_banks.h"
#include "data/deferred_action.h"
#include "display/tile_drawing.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

namespace {

// The start of the last area sent, truncated as it was compared.
int32_t g_lastStartX = 0;
int32_t g_lastStartY = 0;

bool ValidBuffer(int buffer)
{
  return buffer >= 0 && buffer < kBufferRecordCount;
}

void ShowStatus(const char* text)
{
  shell().SetStatusText(text);
}

}  // namespace

void SendBufferScanParameters(int buffer)
{
  if (!ValidBuffer(buffer)) return;
  const BufferRecord& r = *g_bufferTable[buffer];
  CControllerBase& c = *g_controller;
  c.SendBufferParameters(buffer);
  c.DefineBoolParameter(6, r.Prog_inp_gain);
  c.DefineApproach(g_approachDirection.load(), 0);
  c.DefineFloatParameter(buffer, 'z', r.z_bias);
  c.DefineFloatParameter(buffer, 'n', r.line_freq);
  SendBufferBiasSettings(buffer);
  c.DefineSetpoint(buffer, r.setpoint);
  c.DefineFloatParameter(buffer, 'r', r.scan_rot);
  c.DefineFloatParameter(buffer, 'B', r.Transient_dely);
  c.DefineBoolParameter(1, g_scanSettings.up_dwn_toggle);
  // Restoring the tip between lines only makes sense on an untilted plane.
  const bool untilted = r.tilt_angle_zx == 0.0f && r.tilt_angle_zy == 0.0f;
  c.DefineBoolParameter(2, untilted ? g_scanSettings.tip_restore : 0);
  c.DefineFloatParameter(buffer, 'u', r.Input_filter);
  // The bias, gains and set-point are already out, so a tip lifted and lowered here moves after
  // this buffer's servo settings were sent.
  MoveTipToScanStart(buffer);
  c.DefineDataSources();
  c.DefineBoolParameter(5, r.nextscan_dir);
  PostRedrawAction(5, 1);
  shell().UpdateEnableTool();
}

void SendBufferBias(int buffer)
{
  if (!ValidBuffer(buffer)) return;
  const BufferRecord& r = *g_bufferTable[buffer];
  const bool afm = r.op_mode == 'A';
  if (CurrentControllerSettingsInputs().biasTargetOption == 0) {
    g_controller->DefineFloatParameter(buffer, 't', afm ? r.force_setpnt : r.tip_bias);
    return;
  }
  g_controller->DefineFloatParameter(buffer, 't', r.tip_bias);
  // Outside AFM the output is set to 0, so no force set-point from an earlier buffer remains on
  // it.
  g_controller->SetDac(8, afm ? r.force_setpnt * kBiasDacScale : 0.0f);
}

void SendBufferBiasSettings(int buffer)
{
  if (!ValidBuffer(buffer)) return;
  const BufferRecord& r = *g_bufferTable[buffer];
  SendBufferBias(buffer);
  // The pages get the tip bias even when AFM has just sent the force set-point in its place.
  ShowBiasOnLivePages(r.tip_bias, true);
  g_controller->DefineFloatParameter(buffer, 'f', r.servo_range);
  g_controller->DefineFloatParameter(buffer, 'g', r.i_servo_gain);
  g_controller->DefineFloatParameter(buffer, 'p', r.p_servo_gain);
  g_controller->DefineSetpoint(buffer, r.setpoint);
}

void MoveTipToScanStart(int buffer)
{
  if (!ValidBuffer(buffer)) return;
  const BufferRecord& r = *g_bufferTable[buffer];
  // Truncated the same way as the remembered start, so sending an unchanged area again counts as
  // no jump.
  const int32_t x = static_cast<int32_t>(r.start_x);
  const int32_t y = static_cast<int32_t>(r.start_y);
  // A jump beyond the scan length would drag the tip across unscanned ground.
  const bool farJump = std::fabs(static_cast<float>(x - g_lastStartX)) > r.length_x ||
                       std::fabs(static_cast<float>(y - g_lastStartY)) > r.length_y;
  const bool lift = g_highVoltageOn != 0 && g_scanSettings.tip_lift != 0 && farJump;
  if (lift) {
    ShowStatus("lifting tip...");
    g_controller->CenterZ(11, 7, 0, 0, 0, 0, 0);
    ShowStatus("moving to new start position...");
  }
  g_controller->DefineNewScanArea(buffer, r.start_x, r.start_y, r.length_x * 10.0f, r.length_y * 10.0f);
  // Tests the same flag as the lift, so a lifted tip is lowered again.
  if (lift) {
    ShowStatus("lowering tip...");
    g_controller->CenterZ(12, 7, 0, 0, 0, 0, 0);
  }
  // Updated whether or not the tip was lifted, so the next jump is measured from here.
  g_lastStartX = x;
  g_lastStartY = y;
}

void RefreshControllerTipPositions()
{
  g_controller->DefineTipPositions();
}

void RedrawCurrentBufferWithPoints()
{
  RedrawBufferWindow(g_currentBuffer, 0, 0);
}

void ComputeSpsGridPositions(int n)
{
  // An x of -1 marks a point as empty. For n below 1 they all stay empty, and the controller and
  // the image are still refreshed.
  for (StoredPoint& point : g_storedPoints) point.x = -1;
  const BufferRecord& r = *g_bufferTable[g_currentBuffer];
  // There are 26 stored points: a grid of more (n above 5) keeps its first 26, row by row.
  constexpr int kStoredPoints = static_cast<int>(std::size(g_storedPoints));
  if (n >= 1) {
    const float dx = static_cast<float>(r.samples_x) / static_cast<float>(n);
    const float dy = static_cast<float>(r.samples_y) / static_cast<float>(n);
    // Only the rows that reach a stored point are walked, so row * n never grows past the
    // points for however large a grid a script asks.
    const int rows = std::min(n, kStoredPoints / n + 1);
    // With n = 10 three rows are walked and the third stops after 6 columns, at index 25; with n =
    // 5 all five rows fit.
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < n && row * n + column < kStoredPoints; ++column) {
        StoredPoint& point = g_storedPoints[row * n + column];
        point.x = static_cast<int32_t>(static_cast<float>(column) * dx + dx / 2.0f);
        // Row 0 takes the highest y, and the half cell centres the point: 300 lines and n = 3 put
        // the rows at 250, 150 and 50.
        point.y = static_cast<int32_t>(static_cast<float>(n - 1 - row) * dy + dy / 2.0f);
      }
  }
  RefreshControllerTipPositions();
  RedrawCurrentBufferWithPoints();
}

// The next move is then measured from 0, 0.
void ResetScanStartMemory()
{
  g_lastStartX = 0;
  g_lastStartY = 0;
}

}  // namespace quorra
