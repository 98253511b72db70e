#pragma once
// Dialog template 486, "Advanced Settings": the controls both Advanced
// Settings dialogs share (the denoiser's and the spectral editor's), placed
// as the template places them. Each control's object name is its id.
//
// Thread: the user-interface thread.

class QWidget;

namespace vistrel {

constexpr int kAdvancedSettingsTemplate = 486;

/// Control ids of template 486.
constexpr int kAdvPrecisionNormal = 160;
constexpr int kAdvPrecisionHigh = 161;
constexpr int kAdvAccuracyNoise = 326;
constexpr int kAdvAccuracyTones = 327;
constexpr int kAdvChannelLeft = 353;
constexpr int kAdvChannelRight = 354;
constexpr int kAdvChannelBoth = 355;
constexpr int kAdvAnalysisTime = 351;
constexpr int kAdvFilterLow = 363;
constexpr int kAdvFilterNormal = 374;
constexpr int kAdvFilterHigh = 373;
constexpr int kAdvFilterTest2 = 362;
constexpr int kAdvRealtimeTest = 400;
constexpr int kAdvRealtimeLow = 401;
constexpr int kAdvRealtimeNormal = 402;
constexpr int kAdvRealtimeHigh = 403;
constexpr int kAdvRealtimeTest1 = 379;
constexpr int kAdvMaxRange = 346;
constexpr int kAdvMinRange = 347;
constexpr int kAdvThreshold = 337;
constexpr int kAdvGridOff = 358;
constexpr int kAdvGridOn = 359;
constexpr int kAdvFigures1 = 360;
constexpr int kAdvFigures2 = 361;
constexpr int kAdvFigures3 = 159;
constexpr int kAdvMorph1 = 375;
constexpr int kAdvMorph2 = 376;
constexpr int kAdvMorph3 = 377;
constexpr int kAdvMorph4 = 378;
constexpr int kAdvResolution = 350;
constexpr int kAdvLoadSetup = 190;
constexpr int kAdvSaveSetup = 191;
constexpr int kAdvActualize = 364;
constexpr int kAdvHiddenEdit336 = 336;
constexpr int kAdvHiddenEdit365 = 365;

/// Creates the controls of template 486 on `dialog` at their places (dialog
/// units of "MS Sans Serif" 8) and sizes the dialog.
void BuildAdvancedSettingsTemplate(QWidget& dialog);

} // namespace vistrel
