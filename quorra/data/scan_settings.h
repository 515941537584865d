#pragma once
// The record of one bank's scan, buffer-handling, saving, display, scope, pulse and approach
// options. It is copied whole between the live record, the three mode banks and the setup copy,
// so the field order is fixed. "Bool" fields are 32-bit words holding 0 or 1.
#include <cstdint>
#include <type_traits>

#include "data/buffer_record.h"

namespace quorra {

struct ScanSettings {
  int32_t buffer_count = 16;  // live buffers in use, 1 to 30 (g_bufferCount)
  int32_t buffer_mode = 0;    // not 0: buffers 0..buffer_arg_1 form one bias series
  int32_t uniform_groups = 1;
  float buffer_arg_1 = 0;  // last buffer of the bias series
  int32_t comp_entry = 0;
  int32_t auto_adj_time = 60;
  int32_t increment_active = 0;
  int32_t incr_scan_buf = 0;
  int32_t revolve_buf = 0;
  int32_t SingleScan = 1;
  int32_t up_dwn_toggle = 0;
  int32_t auto_adjust = 0;
  int32_t auto_optimize = 0;
  int32_t auto_optimize_period = 60;
  int32_t tip_restore = 0;
  int32_t file_auto_sav = 0;
  int32_t tip_lift = 0;
  int32_t file_auto_nbr = 0;
  int32_t Start_center_z = 0;
  int32_t Start_maxservo = 0;
  int32_t Enable_DCmotor = 0;
  int32_t Enable_Stmotor = 0;
  int32_t Enable_3Step = 0;
  int32_t Enable_Inchwrm = 0;
  int32_t Enable_StickSl = 0;
  int32_t Enable_Custom = 0;
  int32_t showno_scales = 0;
  int32_t show_imageid = 0;
  int32_t show_time = 0;
  int32_t Origin_lowleft = 1;
  int32_t Smooth_bias_ad = 0;
  float OverscanXPrcnt = 0;
  float OverscanYPrcnt = 0;
  int32_t sl_turnaround = 0;
  int32_t Scanrange_log = 1;
  int32_t Combine_files = 1;
  int32_t apr_autostart = 0;
  int32_t apr_center = 0;
  int32_t smooth_scan = 1;
  int32_t average_input = 1;
  int32_t scan_restart_flag = 1;
  int32_t SaveAsASCII = 0;
  int32_t save_split_once = 0;
  char Default_name[255] = {};
  char startup_script[255] = {};
  char env_startup_script[258] = {};
  int32_t ACmode_enable = 0;
  int32_t apr_switch_d = 1;
  int32_t adjust_screen = 0;
  int32_t adjust_group = 0;
  int32_t rotate_relatv = 0;
  int32_t hold_slow = 0;
  float pulse_length = 10.0f;
  float pulse_bias = 0;
  float pulse_dz = 0;
  int32_t multiple_cs = 1;
  float scope_mult = -1.0f;
  int32_t scope_hrz_div = 1;
  float scope_offset = 0;
  float pzd_stop_na = 1.0f;
  int32_t always_copy = 1;
  int32_t atomtrack_on = 0;
  int32_t view_toggle = 0;
  int32_t show_points = 1;
  int32_t crosshair_crs = 0;
  int32_t zoom_square = 1;
  int32_t ScanPreset = 1;  // frames to scan, -1 continuous
  int32_t frames_done = 0;
  int32_t tip_moved = 0;  // 1 once a tip tool has moved the tip to a picked point
};
static_assert(std::is_trivially_copyable_v<ScanSettings>, "settings are copied whole between banks");

// The live record (bank 0), the stored STM, AFM and AC-AFM records and the setup sheet's copy.
extern ScanSettings g_scanSettings;
extern ScanSettings g_modeSettings[3];
extern ScanSettings g_setupSettings;

// Row 0 the live approach set, row d + 1 the stored set of approach device d.
extern ApproachParameters g_approachParameters[8];
inline constexpr ApproachParameters kDefaultApproachParameters = {
    {1, 50000, 200, 420, 50, 2, 0, 0, 1.5f, 1, 10, 4, 1.5f, 2, 80, 5, 0, 50000, 50, 50000}};

}  // namespace quorra
