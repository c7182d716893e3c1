// taxi in the browser: main() of the web build. The page's animation frame drives the frames
// (a page cannot loop on its own: the browser draws only once a frame's script returns). The
// page's script (web/taxi.js) has mounted the saved data's folder before main() runs; after
// every frame that wrote to it, and when the page is hidden or closed, it is handed back to
// the browser's storage. The automation driver's commands come from taxi.driver(line) and are
// carried out between two frames, each answered with the desktop driver's JSON.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Driver.h"
#include "engine/core/Log.h"

namespace {

struct Command {
  int id;
  std::string line;
};

struct WebGame {
  std::unique_ptr<app::App> app;
  std::unique_ptr<app::Driver> driver;
  std::deque<Command> commands;
  std::map<std::string, long long> written;  // the data folder's files, by their last change
  bool ended = false;
  bool firstFrameTold = false;
};

WebGame* web = nullptr;

// The data folder's files and when each last changed: a change is a write to hand to storage.
std::map<std::string, long long> dataFiles(const std::filesystem::path& folder) {
  std::map<std::string, long long> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st {};
    if (::stat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      files[it->path().string()] = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                                   st.st_mtim.tv_nsec + st.st_size;
  }
  return files;
}

void syncIfWritten() {
  auto now = dataFiles(web->app->dataDir());
  if (now == web->written) return;
  web->written = std::move(now);
  EM_ASM({ Module.taxiSync('write'); });
}

void answer(int id, const std::string& text) {
  EM_ASM({ Module.taxiAnswer($0, UTF8ToString($1)); }, id, text.c_str());
}

// The game is over (the player quit, or a fault): the data is handed to storage, everything is
// torn down, and the page shows its last screen, with `message` when something went wrong.
void end(const std::string& message) {
  if (web->ended) return;
  web->ended = true;
  emscripten_cancel_main_loop();
  for (const Command& c : web->commands)
    answer(c.id, R"({"ok":false,"error":"the game has ended"})");
  web->commands.clear();
  web->driver.reset();
  web->app.reset();  // the teardown closes the save, whose last writes then go to storage
  EM_ASM({ Module.taxiSync('quit'); });
  EM_ASM({ Module.taxiEnded(UTF8ToString($0)); }, message.c_str());
}

void frame() {
  try {
    // One command between two frames: the frames it needs run within it, and the page shows
    // the last of them once this returns.
    if (!web->commands.empty()) {
      const Command c = std::move(web->commands.front());
      web->commands.pop_front();
      const nlohmann::json a = web->driver->handle(c.line);
      answer(c.id, a.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      syncIfWritten();
      if (web->driver->failed()) return end(a.value("error", "the game stopped"));
      // `quit`, or a command that quit the game (the menu's quit button, pressed).
      if (web->driver->quitting() || web->app->platform().quitRequested()) return end("");
      return;
    }
    // Under the driver the game moves only by its commands, as on the desktop.
    if (web->app->options().driver) return;
    if (web->app->platform().quitRequested() || !web->app->step()) return end("");
    if (!web->firstFrameTold) {
      web->firstFrameTold = true;  // for the page's start figure (bench/web_first_frame.py)
      EM_ASM({ Module.taxiFirstFrame(); });
    }
    syncIfWritten();
  } catch (const app::SceneFault& fault) {
    end(fault.message);
  }
}

}  // namespace

// The page's way in: taxi.driver(line) queues a command, answered by Module.taxiAnswer(id, json).
extern "C" EMSCRIPTEN_KEEPALIVE void taxi_driver_command(int id, const char* line) {
  if (!web || web->ended || !web->driver) {
    answer(id, R"({"ok":false,"error":"the game is not running"})");
    return;
  }
  web->commands.push_back({id, line});
}

int main(int argc, char** argv) {
  app::Options options;
  const auto parsed = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc), options);
  if (parsed.outcome == app::ParseResult::Outcome::exit) {
    std::fprintf(parsed.status == 0 ? stdout : stderr, "%s\n", parsed.message.c_str());
    EM_ASM({ Module.taxiEnded(UTF8ToString($0)); }, parsed.message.c_str());
    return parsed.status;
  }
  // WebGL2 is OpenGL ES 3.0, and a page has no display to run headless on.
  options.gles = true;
  options.headless = false;
  engine::setLogLevel(options.logLevel);

  web = new WebGame;
  web->app = std::make_unique<app::App>(options);
  std::string message;
  if (int status = web->app->open(message); status != 0) {
    std::fprintf(stderr, "%s\n", message.c_str());
    web->ended = true;
    EM_ASM({ Module.taxiEnded(UTF8ToString($0)); }, message.c_str());
    return status;
  }
  web->driver = std::make_unique<app::Driver>(*web->app);
  // Under the driver a command's frames run within one call, and a scene loading on a worker
  // thread reads its files through this thread, which would not answer before the command ends:
  // the driver's scene loads happen in the frame that asks, as in the desktop's headless runs.
  if (options.driver) web->app->engine().setDeterministicLoads(true);
  web->written = dataFiles(web->app->dataDir());
  EM_ASM({ Module.taxiSync('open'); });
  EM_ASM({ Module.taxiStarted(); });
  // The browser's animation frame: one frame of the game each time the page is drawn.
  emscripten_set_main_loop(frame, 0, false);
  return 0;
}
