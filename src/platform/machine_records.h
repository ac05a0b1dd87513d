#pragma once
// All that the program above the platform keeps for one machine, in one
// place: one named record for each thing that lasts longer than a call.
//
// The platform may not include the headers of the layers above it (the
// build keeps it from seeing them), so it holds each record by name only:
// the record's type is declared here and defined in the one file that keeps
// it, which alone looks inside. That file asks for the record with get(),
// which makes it blank the first time; the records go with the machine, so
// a test's next machine starts clean.
#include <memory>

namespace kal {

// screen/windows.cpp: the window stack, its save buffer, the monochrome flag
// and the code of a window error that ended the program.
struct WindowSystem;
// input/mouse.cpp: whether a mouse was found, its last motion, whether the
// last key was an arrow it made.
struct MouseState;
// input/key_readers.cpp: the last key, and who ends the program on Escape.
struct KeyState;
// input/line_editor.cpp: which colours the field colour toggle gives next.
struct FieldColours;
// input/file_browser.cpp: the drive the browser shows in its frame. It
// outlives the browser on purpose: the next browser's frame shows it
// until the new drive is known.
struct BrowserDrive;
// errors/runtime_report.cpp: the exit procedure that came before the
// report's handler.
struct ReportChain;
// app/settings.cpp: the settings record of this run and its file's name.
struct SettingsState;
// app/main_flow.cpp: the run's source and target names, for the error exit.
struct RunNames;
// util/found_files.cpp: where the run found the program's own files.
struct FoundFiles;

// One record, held without its type being known here: the shared pointer
// carries the means to free it from where it was made.
template <class T>
class Record {
 public:
  T& get() {
    if (!record_) record_ = std::make_shared<T>();
    return *record_;
  }

 private:
  std::shared_ptr<T> record_;
};

struct MachineRecords {
  Record<WindowSystem> windows;
  Record<MouseState> mouse;
  Record<KeyState> keys;
  Record<FieldColours> field_colours;
  Record<BrowserDrive> browser_drive;
  Record<ReportChain> report_chain;
  Record<SettingsState> settings;
  Record<RunNames> run_names;
  Record<FoundFiles> found_files;
};

}  // namespace kal
