#pragma once
// The program's colours by what they colour, in one table.
//
// Most parts of the dialogue take their colours through set_colours(),
// which goes by the monochrome-aware setters (colours.h): on a monochrome
// screen every colour but black shows as bright white and every
// background but light grey as black, so the text stays readable. A role
// without a background keeps the one in force: text on a window's own
// background.
//
// The attributes at the end are set as they are, the same on every
// screen: the frame and title of every window, the bars, and the plain
// screens outside the dialogue windows (the reports, which must read the
// same on a monochrome screen).
#include <cstdint>

#include "platform/pc_codes.h"

namespace kal {

struct Colours {
  static constexpr std::int8_t kKeep = -1;
  std::uint8_t fg;
  std::int8_t bg = kKeep;  // kKeep: the background in force stays
};

// Sets the role's foreground and, unless it keeps it, its background.
void set_colours(Colours c);

namespace palette {

// The main flow and the conversion dialogue.
inline constexpr Colours kBanner{colour::kWhite, colour::kBlue};       // the four rows at the top
inline constexpr Colours kTitleWindow{colour::kYellow, colour::kRed};  // the dialogue's window
inline constexpr Colours kQuestion{colour::kLightGrey};                // the dialogue's questions
inline constexpr Colours kSummary{colour::kWhite};                     // the choices, summed up
inline constexpr Colours kProgress{colour::kYellow};                   // the writer's lines, its line count
inline constexpr Colours kCompressionQuestion{colour::kWhite};
inline constexpr Colours kWarningChoice{colour::kYellow};              // "Ihre Wahl" in the memory warning

// The line editor and its prompts.
inline constexpr Colours kFieldEditing{colour::kYellow, colour::kBlue};
inline constexpr Colours kFieldDone{colour::kBlack, colour::kLightGrey};
inline constexpr Colours kKeyHelp{colour::kWhite};  // the keys a field takes, on the help row
inline constexpr Colours kEntered{colour::kWhite};  // the value, once the field is left

// The file browser.
inline constexpr Colours kBrowserWindow{colour::kWhite, colour::kBlue};
inline constexpr Colours kBrowserFrame{colour::kLightCyan};
inline constexpr Colours kBrowserEntries{colour::kYellow};
inline constexpr Colours kBrowserDrive{colour::kLightRed};  // the drive letter in the frame

// The colour picker, the operator error box, the run-time error report.
inline constexpr Colours kPickerWindow{colour::kWhite, colour::kBlack};
inline constexpr Colours kErrorBox{colour::kYellow, colour::kMagenta};
inline constexpr Colours kRuntimeReport{colour::kWhite};
inline constexpr Colours kRuntimeReportAnswer{colour::kLightMagenta};  // the Enter that ends it

// Attributes set as they are.
inline constexpr std::uint8_t kWindowFrame = attr::of(colour::kLightGreen, colour::kBlack);
inline constexpr std::uint8_t kWindowTitle = attr::of(colour::kBlack, colour::kLightGrey);
inline constexpr std::uint8_t kSelection = attr::of(colour::kBlack, colour::kLightGrey);  // the browser's entry
inline constexpr std::uint8_t kStatusBar = attr::of(colour::kBlack, colour::kLightGrey);  // the compression's top row
// Below the status bar: what the companion programs write.
inline constexpr std::uint8_t kCompanionOutput = attr::of(colour::kYellow, colour::kBlack);
inline constexpr std::uint8_t kWarningWindow = attr::of(colour::kWhite, colour::kCyan);  // "W A R N U N G!"
// The plain screens: the reports, the final report, the error exit.
inline constexpr std::uint8_t kReport = attr::of(colour::kWhite, colour::kBlack);
inline constexpr std::uint8_t kInfectionAdvice = attr::of(colour::kLightMagenta, colour::kBlack);
// The infection report's line for each virus of about the growth's size.
inline constexpr std::uint8_t kVirusWarning = attr::of(colour::kWhite, colour::kBlack, true);

}  // namespace palette

}  // namespace kal
