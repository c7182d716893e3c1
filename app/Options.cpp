/*
 * Declares the flags to CLI11, parses the arguments, then checks the values one by one and copies
 * them into Options. Values that need a check mostly land in locals first and reach `out` once
 * they pass; plain flags and strings are written to `out` by the parser itself. The first failed
 * check ends the parse with status 2, so `out` may be partly filled by then and is complete only
 * when the outcome is `run`.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>

#include "engine/platform/ClockText.h"

namespace app {

ParseResult parseOptions(const std::vector<std::string>& args, Options& out) {
  CLI::App cli{"taxi: drive passengers across the city before the countdown runs out", "taxi"};
  std::string network, clock, offset, logLevel, windowSize;
  // Starts from the default already in `out`; the value is copied back only when --frame-time is
  // given.
  double frameTime = out.frameTime;
  long long frames = 0;
  int memory = 0;
  std::string msaa;
  int autopilotLevels = 0;
  cli.add_flag("--headless", out.headless, "run with no window, no GL and silent audio");
  cli.add_flag("--driver", out.driver, "read automation commands on stdin, answer JSON on stdout");
  cli.add_flag("--gles", out.gles, "window: draw on an OpenGL ES 3.0 context, as on a phone");
  cli.add_option("--data-dir", out.dataDir, "folder for the save and analytics files");
  cli.add_option("--network", network, "reachability the game sees: none, mobile or wifi");
  cli.add_option("--memory-mb", memory, "system memory size the game sees, in MB");
  cli.add_option("--clock", clock, "the present moment, e.g. 2026-01-31T23:59:00 (local time)");
  cli.add_option("--utc-offset", offset, "the device's time-zone offset, e.g. +02:00");
  cli.add_option("--frame-time", frameTime, "seconds of real time per frame");
  cli.add_option("--frames", frames, "run this many frames, then exit");
  cli.add_option("--scene", out.scene, "start in this scene instead of the first one");
  cli.add_option("--content", out.contentDir, "folder holding scenes/ (found automatically)");
  cli.add_option("--screenshot", out.screenshot, "window: write the last frame as a PNG");
  cli.add_option("--window-size", windowSize,
                 "the window's size, e.g. 2400x1080 (headless: the screen the UI lays out on)");
  cli.add_option("--msaa", msaa, "multisampling: 0, 2 or 4 samples (default: the platform's)");
  cli.add_flag("--exit-after-first-frame", out.exitAfterFirstFrame,
               "exit as soon as the first frame is shown (timing the start)");
  cli.add_option("--log-level", logLevel,
                 "debug, info, warn or error; debug also names every failure a script drops");
  cli.add_flag("--report-memory", out.reportMemory,
               "print one line at exit: objects, components and what the renderer holds");
  cli.add_flag("--autopilot", out.autopilot,
               "play the game from launch, level after level, through the player's controls");
  cli.add_option("--levels", autopilotLevels,
                 "autopilot: play this many levels (default: every level once)");
  cli.add_option("--car", out.autopilotCar, "autopilot: the garage's car to drive (0: the first)");

  // CLI11's vector overload takes arguments from the back, so they go in reversed. It expects no
  // program name among them.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    // The help exception derives from ParseError, so it has to be caught first; otherwise --help
    // would end with status 2.
    cli.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return {ParseResult::Outcome::exit, 0, cli.help()};
  } catch (const CLI::ParseError& e) {
    return {ParseResult::Outcome::exit, 2, std::string("taxi: ") + e.what()};
  }

  auto refuse = [](std::string why) {
    return ParseResult{ParseResult::Outcome::exit, 2, "taxi: " + std::move(why)};
  };
  // count() tells a flag that was given from one left out, so an absent flag keeps the Options
  // default and its empty local is never checked.
  if (cli.count("--network")) {
    engine::Reachability r;
    if (!engine::parseReachability(network, r))
      return refuse("--network must be none, mobile or wifi, not '" + network + "'");
    out.network = r;
  }
  if (cli.count("--memory-mb")) {
    if (memory <= 0) return refuse("--memory-mb must be a positive number of MB");
    out.memoryMB = memory;
  }
  // Read before --clock, which is checked against this offset, whatever order the flags were typed
  // in.
  if (cli.count("--utc-offset")) {
    auto minutes = engine::parseUtcOffset(offset);
    if (!minutes)
      return refuse("--utc-offset must look like +02:00 or -05:30, not '" + offset + "'");
    out.utcOffsetMinutes = *minutes;
  }
  if (cli.count("--clock")) {
    // Parsed here only to refuse a bad text early; the text itself is what gets stored. With no
    // --utc-offset the check uses offset 0.
    if (!engine::parseClock(clock, out.utcOffsetMinutes.value_or(0)))
      return refuse("--clock must look like 2026-01-31T23:59:00, not '" + clock + "'");
    out.clock = clock;
  }
  if (cli.count("--frame-time")) {
    // NaN would slip through both comparisons, as each is false for it, so isfinite is tested too.
    if (!std::isfinite(frameTime) || frameTime <= 0 || frameTime > 1)
      return refuse("--frame-time must be a number of seconds above 0 and at most 1");
    out.frameTime = frameTime;
    out.fixedFrameTime = true;
  }
  if (cli.count("--log-level") && !engine::parseLogLevel(logLevel, out.logLevel))
    return refuse("--log-level must be debug, info, warn or error, not '" + logLevel + "'");
  if (cli.count("--window-size")) {
    // WIDTHxHEIGHT, each from 320 to 8192: a phone held sideways up to a very large monitor.
    int w = 0, h = 0;
    // `extra` catches trailing text: "1280x720" fills three fields and passes, "1280x720p" fills
    // four and "1280x" two, and both are refused.
    char x = 0, extra = 0;
    // The smallest height is 240, not the width's 320: 320x240 passes, 319x240 does not.
    if (std::sscanf(windowSize.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' ||
        w < 320 || h < 240 || w > 8192 || h > 8192)
      return refuse("--window-size must look like 1280x720 (320x240 to 8192x8192), not '" +
                    windowSize + "'");
    out.windowWidth = w;
    out.windowHeight = h;
  }
  if (cli.count("--msaa")) {
    if (msaa != "0" && msaa != "2" && msaa != "4")
      return refuse("--msaa must be 0, 2 or 4 samples, not '" + msaa + "'");
    // One digit is certain after the check above, so subtracting '0' gives the number: "4" becomes
    // 4.
    out.msaa = msaa[0] - '0';
  }
  if (cli.count("--frames")) {
    // Zero is accepted and still counts as given.
    if (frames < 0) return refuse("--frames must not be negative");
    out.frames = frames;
  }
  if ((cli.count("--levels") || cli.count("--car")) && !out.autopilot)
    return refuse("--levels and --car go with --autopilot");
  if (out.autopilot && out.driver) return refuse("--autopilot and --driver both want the car");
  // out.frames is an optional, so this tests whether --frames was given, not its value: --frames 0
  // conflicts as well. It relies on --frames having been copied above.
  if (out.autopilot && (!out.scene.empty() || out.frames || out.exitAfterFirstFrame))
    return refuse(
        "--autopilot plays from launch to its last level: no --scene, --frames or "
        "--exit-after-first-frame with it");
  if (cli.count("--levels")) {
    if (autopilotLevels < 1) return refuse("--levels must be a number of levels, 1 or more");
    out.autopilotLevels = autopilotLevels;
  }
  // --car is parsed straight into `out`, so its range is checked afterwards; the default 0 passes.
  // Only the lower bound is checked here.
  if (out.autopilotCar < 0) return refuse("--car must be a garage car's number, 0 or more");
  // The defaults of ParseResult: outcome `run`, status 0, no message.
  return {};
}

}  // namespace app
