#pragma once
// Connects the report engine to the window layer: the print dialog and the preview's "save as"
// dialog are shown through the Modal seam, and failures inside a preview go to the application's
// exception hook. Installed once by the module at library start. User-interface thread only.
namespace zavra::ui {

void installReportHooks();

} // namespace zavra::ui
