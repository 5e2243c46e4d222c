/*
 * Reads the command line in two passes. SplitArguments first cuts each "--name=value" of a
 * value-taking option into a name and a value marked as joined, stopping at "--". ParseArguments
 * then walks that list, trying the ending options, the value options and the switches in that
 * order, and takes whatever none of them claims as a file name. It returns -1 to go on measuring,
 * 0 after help, version or the library report, SetTraceMask's result for --set-trace-mask, or 2
 * with a one-line message on stderr.
 */
#include "HostOptions.h"

#include <cstdlib>
#include <vector>

#include "DemoPair.h"
#include "LibraryReport.h"
#include "Vantrel/DelaySearchRange.h"
#include "Vantrel/Version.h"

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: vantrel-host [options] [--] [REFERENCE.wav TEST.wav]\n"
               "Measures the delay of TEST behind REFERENCE frame by frame (without files: a built-in\n"
               "demonstration pair whose test lags by %d samples).\n"
               "  --csv FILE             also write one row per frame to FILE (- for stdout: then only the\n"
               "                         table goes to stdout, everything else to stderr)\n"
               "  --max-delay-ms MS      search range in milliseconds (default 1000)\n"
               "  --track                re-check the delay and follow it when it steps or drifts\n"
               "                         (without it every frame carries the delay found at the start)\n"
               "  --channel 0|1          the channel the delay is estimated on (default 0)\n"
               "  --align-levels         align the test level to the reference and report both levels\n"
               "  --runs                 one line per run of frames with the same delay and status\n"
               "  --frames               one line per frame\n"
               "  --quiet                no frame lines, only the summary\n"
               "  --about                report the library's set-up and exit\n"
               "  --version              print the library's version and exit\n"
               "  --set-trace-mask MASK  store MASK as the trace mask read at the next load: 0x and 1-8 hex\n"
               "                         digits (0x410), or a decimal number without leading zeros (1040)\n"
               "  --                     the arguments after it are files, even when they begin with -\n"
               "An option's value may follow it or be joined to it: --max-delay-ms 500 or --max-delay-ms=500.\n"
               "Without --runs or --frames the frames are shown as one line per stretch of one delay.\n"
               "Environment: VANTREL_REGISTRY (registry folder), VANTREL_TRACE (trace file).\n",
               DEMO_DELAY_SAMPLES);
}

namespace {

// What the option parsers below answer besides an exit code.
constexpr int kGoOn = -1;         // taken; the next argument follows
// Both markers are negative, so neither can be mistaken for the exit codes 0 and 2 the parsers
// return.
constexpr int kNotThisKind = -2;  // not one of the options the parser knows

// The arguments after the program's name, with "--name=value" cut in two
// for the options that take a value, the value marked as given with it.
struct Arguments {
  // text and joined are filled in step, so index i of one describes index i of the other.
  std::vector<std::string> text;
  std::vector<bool> joined;  // the value was written "--name=value"
  int Count() const { return int(text.size()); }
};

// An option missing here is not split: "--csv=x" would stay whole and be refused as an unknown
// option.
bool TakesValue(const std::string& name) {
  return name == "--csv" || name == "--max-delay-ms" || name == "--channel" || name == "--set-trace-mask";
}

// Lets "--quiet=1" fail with "takes no value" instead of "unknown option"; "-h" is absent because
// only "--" names are split.
bool TakesNoValue(const std::string& name) {
  return name == "--track" || name == "--align-levels" || name == "--frames" || name == "--runs" ||
         name == "--quiet" || name == "--about" || name == "--version" || name == "--help";
}

// Cuts "--name=value" apart, up to "--"; 2 for a switch given a value.
int SplitArguments(int argc, char** argv, Arguments* arguments) {
  // After "--" a "--csv=x" is kept whole, so it later counts as a file name.
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t equals = arg.find('=');
    // size() > 2 keeps "--" itself out; only the first '=' splits, so "--csv=a=b" gives the path
    // "a=b".
    if (!optionsEnded && arg.rfind("--", 0) == 0 && arg.size() > 2 && equals != std::string::npos) {
      const std::string name = arg.substr(0, equals);
      if (TakesValue(name)) {
        arguments->text.push_back(name);
        arguments->joined.push_back(false);
        // "--csv=" yields an empty joined value, which ParseValueOption then refuses.
        arguments->text.push_back(arg.substr(equals + 1));
        arguments->joined.push_back(true);
        continue;
      }
      if (TakesNoValue(name)) {
        std::fprintf(stderr, "vantrel-host: %s takes no value\n", name.c_str());
        return 2;
      }
    }
    // "--" is still passed on, because ParseArguments sets its own end-of-options flag from it.
    if (arg == "--") optionsEnded = true;
    arguments->text.push_back(arg);
    arguments->joined.push_back(false);
  }
  return kGoOn;
}

// An option's value; another option in its place is a forgotten value,
// unless it was given as "--name=value".
const char* OptionValue(const Arguments& args, int* i, const char* name) {
  if (*i + 1 >= args.Count()) {
    std::fprintf(stderr, "vantrel-host: %s needs a value\n", name);
    return nullptr;
  }
  const char* next = args.text[*i + 1].c_str();
  // A value like "-" (stdout for --csv) or "-5" passes; "--track" in its place is refused. A
  // joined value is never checked, so "--csv=--x" names the file "--x".
  if (!args.joined[*i + 1] && next[0] == '-' && next[1] != '\0' && !(next[1] >= '0' && next[1] <= '9')) {
    std::fprintf(stderr, "vantrel-host: %s needs a value, not the option %s\n", name, next);
    return nullptr;
  }
  // Moves the caller's index past the value, so its loop does not read it as an argument.
  return args.text[++*i].c_str();
}

// The options that do their work and end the run: their exit code.
int ParseFinalOption(const std::string& arg, const Arguments& args, int* i) {
  if (arg == "-h" || arg == "--help") {
    PrintUsage(stdout);
    return 0;
  }
  if (arg == "--version") {
    std::printf("vantrel-host with libvantrel %s\n", VantrelLibraryVersion());
    return 0;
  }
  if (arg == "--about") {
    PrintFirstRunNote(stdout);
    PrintLibraryReport();
    return 0;
  }
  // Ends parsing: arguments after the mask are not read.
  if (arg == "--set-trace-mask") {
    const char* mask = OptionValue(args, i, "--set-trace-mask");
    return mask == nullptr ? 2 : SetTraceMask(mask);
  }
  return kNotThisKind;
}

// The options that take a value: kGoOn, or 2 on a missing or bad value.
int ParseValueOption(const std::string& arg, const Arguments& args, int* i, HostOptions* options) {
  if (arg == "--csv") {
    const char* path = OptionValue(args, i, "--csv");
    if (path == nullptr) return 2;
    // Reached by "--csv=" or an empty quoted argument.
    if (*path == '\0') {
      std::fprintf(stderr, "vantrel-host: --csv needs a file name (- for stdout)\n");
      return 2;
    }
    options->csvFile = path;
    return kGoOn;
  }
  if (arg == "--max-delay-ms") {
    const char* text = OptionValue(args, i, "--max-delay-ms");
    char* end = nullptr;
    // end stays null when text is null; the condition below tests text first, so end is not read
    // then.
    const long ms = text != nullptr ? std::strtol(text, &end, 10) : 0;
    // Refuses empty text, trailing characters ("500ms") and values out of range; strtol's LONG_MAX
    // on overflow fails the upper bound.
    if (text == nullptr || *text == '\0' || *end != '\0' || ms < 1 || ms > long(DELAY_SEARCH_MAX_MS)) {
      std::fprintf(stderr, "vantrel-host: --max-delay-ms takes 1..%u\n", DELAY_SEARCH_MAX_MS);
      return 2;
    }
    options->request.maxDelayMs = int(ms);
    return kGoOn;
  }
  if (arg == "--channel") {
    const char* text = OptionValue(args, i, "--channel");
    // Only the exact texts "0" and "1" pass, so "01" is refused.
    if (text == nullptr || (std::string(text) != "0" && std::string(text) != "1")) {
      std::fprintf(stderr, "vantrel-host: --channel takes 0 or 1\n");
      return 2;
    }
    options->request.channel = text[0] - '0';
    return kGoOn;
  }
  return kNotThisKind;
}

// The switches; false when arg is none of them.
bool ParseSwitch(const std::string& arg, HostOptions* options) {
  // --frames, --runs and --quiet all set lines, so the last one given wins.
  if (arg == "--track")
    options->request.track = true;
  else if (arg == "--align-levels")
    options->request.levelAlign = true;
  else if (arg == "--frames")
    options->lines = FrameLines::Every;
  else if (arg == "--runs")
    options->lines = FrameLines::Runs;
  else if (arg == "--quiet")
    options->lines = FrameLines::None;
  else
    return false;
  return true;
}

}  // namespace

int ParseArguments(int argc, char** argv, HostOptions* options) {
  Arguments args;
  if (const int code = SplitArguments(argc, argv, &args); code != kGoOn) return code;
  std::vector<std::string> files;
  bool optionsEnded = false;  // after "--" every argument is a file
  // The parsers may advance i past an option's value.
  for (int i = 0; i < args.Count(); ++i) {
    const std::string arg = args.text[i];
    // Only the first "--" ends the options; a second one is taken as a file name.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded) {
      int code = ParseFinalOption(arg, args, &i);
      if (code == kNotThisKind) code = ParseValueOption(arg, args, &i, options);
      if (code == kGoOn) continue;
      // Any code other than the two markers, such as 0 or 2, ends the run here.
      if (code != kNotThisKind) return code;
      if (ParseSwitch(arg, options)) continue;
    }
    // Checked after "--" too, so an empty name is never taken as a file.
    if (arg.empty()) {
      // An unset shell variable, most likely; not a request for the demonstration pair.
      std::fprintf(stderr, "vantrel-host: a file name is empty\n");
      return 2;
    }
    // Refused even after "--"; a file with that name can be given as ./-.
    if (arg == "-") {
      // Each file is read twice (the search reads ahead, the frames from the start).
      std::fprintf(stderr,
                   "vantrel-host: standard input cannot be measured: each file is read twice; save it to a file "
                   "first (a file named - is ./-)\n");
      return 2;
    }
    // After "--" a leading '-' is allowed and the argument is a file.
    if (!optionsEnded && arg[0] == '-') {
      std::fprintf(stderr, "vantrel-host: unknown option %s (--help lists them)\n", arg.c_str());
      return 2;
    }
    files.push_back(arg);
  }
  // Exactly zero or two files: one reference and one test.
  if (files.size() == 1 || files.size() > 2) {
    std::fprintf(stderr, "vantrel-host: give two sound files (reference, then test) or none\n");
    return 2;
  }
  // With no files the request's file names stay as they were, which selects the demonstration
  // pair.
  if (files.size() == 2) {
    options->request.referenceFile = files[0];
    options->request.testFile = files[1];
  }
  // The same value as kGoOn: measuring goes on.
  return -1;
}
