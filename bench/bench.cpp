// qbbench: times quillbox and quillnote against the floor of each job on synthetic
// boards of several sizes and prints one table.
//
//   qbbench --work DIR [--rounds N] [--only TEXT] [--quick]
//           [--quillbox PATH] [--quillnote PATH]
//
// Each row runs the program and its floor alternately, one single run at a time, for
// several rounds (the order flips every round). The ratio is the median over the
// rounds of program time / floor time in the same round, so that a shared machine's
// noise falls on both. User CPU is the program's median time in its own code, which
// shows growth that waits for the disk hide. Peak RSS is the largest the kernel
// reported for the program's runs (wait4). Boards are made under DIR with genboard and
// kept there for the next run; --only keeps the rows whose "size, run" contains TEXT;
// --quick runs one round on two tiny boards (a smoke run); --quillbox and --quillnote
// time other builds of the programs (an older one, say).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/boardshape.h"

#ifndef QUILLBOX_BIN
#define QUILLBOX_BIN "quillbox"
#define QUILLNOTE_BIN "quillnote"
#define GENBOARD_BIN "genboard"
#define FLOOR_BIN "qbfloor"
#define SPAWN_BIN "qbspawn"
#endif
#ifndef QBREQ_COM
#define QBREQ_COM ""
#define SOURCE_DIR "."
#endif

namespace {

namespace fs = std::filesystem;
using namespace qb::bench;

struct BenchError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out.flush())
    throw BenchError("cannot write " + path.string());
}

enum class Output { file, terminal };

struct Command {
  std::string program;
  std::vector<std::string> args;
  Output output = Output::file;
};

struct Sample {
  double seconds = 0;
  double userSeconds = 0; // CPU time in the program itself, waits and the kernel left out
  long rssKiB = 0;
};

// Keeps a terminal's output flowing while the program writes to it.
struct TerminalDrain {
  int master = -1;
  int slave = -1;
  std::atomic<bool> stop{false};
  std::thread reader;

  TerminalDrain() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
      throw BenchError("no pseudo-terminal");
    // Held open here too, so that the master never reads as hung up between runs.
    slave = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
      throw BenchError("no pseudo-terminal");
    reader = std::thread([this] {
      std::vector<char> sink(65536);
      while (!stop) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && ::read(master, sink.data(), sink.size()) < 0 &&
            errno != EAGAIN && errno != EINTR)
          break;
      }
    });
  }
  ~TerminalDrain() {
    stop = true;
    reader.join();
    ::close(slave);
    ::close(master);
  }
};

struct Programs {
  std::string quillbox = QUILLBOX_BIN;
  std::string quillnote = QUILLNOTE_BIN;
};

// One run in `dir`, standard output to a file or a terminal, standard error kept. The
// run itself is timed and measured by qbspawn (see there why).
Sample runOnce(const Command& command, const fs::path& dir) {
  std::unique_ptr<TerminalDrain> terminal;
  if (command.output == Output::terminal)
    terminal = std::make_unique<TerminalDrain>();
  fs::path outPath = dir / "BENCH.OUT";
  fs::path errPath = dir / "BENCH.ERR";
  std::vector<std::string> argv{SPAWN_BIN, command.program};
  argv.insert(argv.end(), command.args.begin(), command.args.end());
  std::vector<char*> cargv;
  cargv.reserve(argv.size() + 1);
  for (std::string& a : argv)
    cargv.push_back(a.data());
  cargv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    throw BenchError("pipe failed");
  pid_t pid = fork();
  if (pid < 0)
    throw BenchError("fork failed");
  if (pid == 0) {
    int out = terminal ? ::open(ptsname(terminal->master), O_RDWR)
                       : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (terminal)
      setenv("LC_ALL", "C.UTF-8", 1);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        dup2(report[1], 3) < 0 || chdir(dir.c_str()) != 0)
      _exit(127);
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  ::close(report[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(report[0]);
  int spawnStatus = 0;
  waitpid(pid, &spawnStatus, 0);
  int status = -1;
  Sample sample;
  if (std::sscanf(text.c_str(), "%d %lf %lf %ld", &status, &sample.seconds,
                  &sample.userSeconds, &sample.rssKiB) != 4 ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw BenchError(command.program + " " +
                     (command.args.empty() ? "" : command.args.front()) + " in " +
                     dir.string() + " ended with status " + std::to_string(status) +
                     ": " + readText(errPath));
  return sample;
}

// Dirty pages of the run before are written out first, so that no run pays for them.
void settleDisk(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    syncfs(fd);
    ::close(fd);
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Row {
  std::string run;
  Command program;
  Command floor;
  std::function<void()> prepare = [] {};
  bool warmUp = true;
};

struct Result {
  double program = 0;
  double floor = 0;
  double ratio = 0;
  double user = 0;
  long rssKiB = 0;
};

Result measure(const Row& row, const fs::path& dir, int rounds, bool warmUp) {
  auto once = [&](const Command& command) {
    row.prepare();
    settleDisk(dir);
    return runOnce(command, dir);
  };
  double first = 0;
  if (warmUp && row.warmUp) {
    first = once(row.program).seconds;
    once(row.floor);
  }
  // Short runs get more rounds: their noise is larger against their time.
  if (first > 0 && first < 0.5)
    rounds = std::clamp(static_cast<int>(3.0 / (2 * first)), rounds, 25);
  std::vector<double> programTimes, floorTimes, ratios, userTimes;
  Result result;
  for (int r = 0; r < rounds; ++r) {
    Sample p, f;
    if (r % 2 == 0) {
      p = once(row.program);
      f = once(row.floor);
    } else {
      f = once(row.floor);
      p = once(row.program);
    }
    programTimes.push_back(p.seconds);
    floorTimes.push_back(f.seconds);
    ratios.push_back(p.seconds / f.seconds);
    userTimes.push_back(p.userSeconds);
    result.rssKiB = std::max(result.rssKiB, p.rssKiB);
  }
  result.program = median(programTimes);
  result.floor = median(floorTimes);
  result.ratio = median(ratios);
  result.user = median(userTimes);
  return result;
}

std::string grouped(long value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0)
      out += ',';
    out += digits[i];
  }
  return out;
}

std::string duration(double seconds) {
  char text[32];
  if (seconds >= 1)
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  else
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
  return text;
}

std::string mebibytes(long kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024);
  return text;
}

struct Table {
  std::string text;

  void add(const std::string& line) {
    text += line + "\n";
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
  void header() {
    add("| size | run | median time | floor | ratio | user CPU | peak RSS |");
    add("|---|---|---|---|---|---|---|");
  }
  void row(const std::string& size, const std::string& run, const Result& r) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f", r.ratio);
    // A row timed from outside (the DOSBox logon) has no CPU time or RSS of its own.
    bool measured = r.rssKiB > 0;
    add("| " + size + " | " + run + " | " + duration(r.program) + " | " +
        duration(r.floor) + " | " + ratio + " | " + (measured ? duration(r.user) : "–") +
        " | " + (measured ? mebibytes(r.rssKiB) : "–") + " |");
  }
};

// The system's state files in a board directory, as they are spelt there: a board
// made before the programs spelt new files in the board's case has them in lower case.
std::vector<std::string> stateFileNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    std::string folded = name;
    for (char& c : folded)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (folded == "quillbox.ctl" || folded == "userbase.ctl" || folded == "areascan.ctl")
      names.push_back(name);
  }
  return names;
}

// A standard board, or one area whose every message a rule changes: moved by a MOVE
// rule, or switched by an alias pair (its header written back).
enum class BoardKind { standard, moved, switched };

struct BoardShape {
  BoardKind kind = BoardKind::standard;
  int areas = 0;
  long messages = 0;
  long users = 0;

  bool oneArea() const { return kind != BoardKind::standard; }
  std::string kindName() const {
    return kind == BoardKind::moved      ? "moved"
           : kind == BoardKind::switched ? "switched"
                                         : "standard";
  }
  std::string name() const {
    return oneArea() ? kindName() + "-" + std::to_string(messages)
                     : "board-" + std::to_string(areas) + "x" + std::to_string(messages) +
                           "x" + std::to_string(users);
  }
  std::string label() const {
    if (oneArea())
      return "1 × " + grouped(messages) + ", all " + kindName();
    return grouped(areas) + " × " + grouped(messages) + ", " + grouped(users) + " users";
  }
  // What genboard writes into BOARD.SHAPE: a board that has it is the board wanted.
  std::string shapeText() const {
    return "kind " + kindName() + "\nareas " + std::to_string(oneArea() ? 2 : areas) +
           "\nmessages " + std::to_string(messages) + "\nusers " +
           std::to_string(oneArea() ? 100 : users) + "\n";
  }
};

struct Bench {
  fs::path work;
  int rounds = 5;
  bool quick = false;
  std::string only;
  Table table;

  bool wanted(const std::string& size, const std::string& run) const {
    return only.empty() || (size + ", " + run).find(only) != std::string::npos;
  }

  Programs programs;

  Command quillbox(const char* word, Output output = Output::file) const {
    return {programs.quillbox, {word}, output};
  }
  Command floor(const char* job) const { return {FLOOR_BIN, {job}}; }

  void generate(const BoardShape& shape, const fs::path& dir) const {
    if (shape.oneArea())
      runOnce({GENBOARD_BIN,
               {"--" + shape.kindName(), dir.string(), std::to_string(shape.messages)}},
              work);
    else
      runOnce({GENBOARD_BIN,
               {dir.string(), std::to_string(shape.areas), std::to_string(shape.messages),
                std::to_string(shape.users)}},
              work);
  }

  fs::path ensureBoard(const BoardShape& shape) const {
    fs::path dir = fs::absolute(work / shape.name());
    if (readText(dir / kShapeFile) != shape.shapeText()) {
      std::fprintf(stderr, "qbbench: making the board %s\n", shape.label().c_str());
      fs::remove_all(dir);
      fs::create_directories(dir);
      generate(shape, dir);
    }
    return dir;
  }

  void run(const BoardShape& shape, const std::string& size, const std::vector<Row>& rows,
           const std::function<void(const fs::path&)>& setUp) {
    std::vector<const Row*> chosen;
    for (const Row& row : rows)
      if (wanted(size, row.run))
        chosen.push_back(&row);
    if (chosen.empty())
      return;
    fs::path dir = ensureBoard(shape);
    setUp(dir);
    for (const Row* row : chosen)
      table.row(size, row->run, measure(*row, dir, rounds, !quick));
  }

  void standardBoard(const BoardShape& shape, bool terminalRow) {
    std::string size = shape.label();
    fs::path dir = fs::absolute(work / shape.name());
    auto restoreBeforeNew = [dir] {
      for (const auto& kept : fs::directory_iterator(dir / "STATE"))
        fs::copy_file(kept.path(), dir / kept.path().filename(),
                      fs::copy_options::overwrite_existing);
    };
    auto logOn = [dir] {
      fs::copy_file(dir / kLogonFile, dir / "QUILLBOX.DAT",
                    fs::copy_options::overwrite_existing);
    };
    std::vector<Row> rows;
    rows.push_back({"compile", quillbox("compile"), floor("compile")});
    if (terminalRow)
      rows.push_back({"compile to a terminal (floor: to a file)",
                      quillbox("compile", Output::terminal), quillbox("compile")});
    rows.push_back({"update, nothing new", quillbox("update"), floor("update"),
                    [dir] { fs::remove(dir / "QUILLBOX.DAT"); }});
    rows.push_back({"quillnote", {programs.quillnote, {}}, floor("quillnote"), logOn});
    rows.push_back({"update, 10 new per area (and a caller)", quillbox("update"),
                    floor("update"), [=] {
                      restoreBeforeNew();
                      logOn();
                    }});
    run(shape, size, rows, [&](const fs::path& board) { setUpStandard(shape, board); });
  }

  // Spends the forwarding rules with one compile, then keeps the state of a compile
  // that had not seen the ten newest messages of each area, for "10 new".
  void setUpStandard(const BoardShape& shape, const fs::path& dir) const {
    putBackHeld(dir);
    runOnce(quillbox("compile"), dir);
    holdNewest(shape, dir, 10);
    runOnce(quillbox("compile"), dir);
    fs::remove_all(dir / "STATE");
    fs::create_directories(dir / "STATE");
    for (const std::string& name : stateFileNames(dir))
      fs::copy_file(dir / name, dir / "STATE" / name);
    putBackHeld(dir);
    runOnce(quillbox("compile"), dir);
  }

  static void holdNewest(const BoardShape& shape, const fs::path& dir, size_t count) {
    for (int area = 0; area < shape.areas; ++area) {
      fs::path messages = dir / directoryOnDisk(area);
      std::vector<std::pair<long, fs::path>> files;
      for (const auto& entry : fs::directory_iterator(messages))
        if (entry.path().filename() != kTitleFile)
          files.emplace_back(std::atol(entry.path().filename().c_str()), entry.path());
      std::sort(files.begin(), files.end());
      fs::path held = dir / "HELD" / std::to_string(area);
      fs::create_directories(held);
      for (size_t k = files.size() - std::min(count, files.size()); k < files.size(); ++k)
        fs::rename(files[k].second, held / files[k].second.filename());
    }
  }

  static void putBackHeld(const fs::path& dir) {
    if (!fs::exists(dir / "HELD"))
      return;
    for (const auto& area : fs::directory_iterator(dir / "HELD"))
      for (const auto& file : fs::directory_iterator(area.path()))
        fs::rename(file.path(),
                   dir / directoryOnDisk(std::atoi(area.path().filename().c_str())) /
                       file.path().filename());
    fs::remove_all(dir / "HELD");
  }

  // The logon as the caller waits for it in DOSBox: the board's batch file writes a
  // mark, calls the shipped LOGON.BAT (QBREQ NOTICE) and writes another once DOS goes
  // on; the watcher of the set-up guide answers on the Linux side. The marks are timed
  // here as their writes reach the directory. Beside it, quillnote's own run on the
  // same board and caller, whose time the DOS side may exceed by at most 150 ms.
  void dosLogon(const BoardShape& shape) {
    std::string size = shape.label();
    std::string run = "logon in DOSBox (floor: quillnote's own run)";
    if (!wanted(size, run))
      return;
    std::string dosbox = onPath("dosbox");
    if (dosbox.empty() || std::string_view(QBREQ_COM).empty() ||
        onPath("inotifywait").empty()) {
      std::fputs(
          "qbbench: the DOSBox logon is left out (it needs dosbox, inotifywait and "
          "QBREQ.COM, which needs nasm)\n",
          stderr);
      return;
    }
    fs::path dir = ensureBoard(shape);
    runOnce(quillbox("compile"), dir);
    const int logons = quick ? 2 : 20;
    fs::copy_file(QBREQ_COM, dir / "QBREQ.COM", fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(SOURCE_DIR) / "examples/dos/LOGON.BAT", dir / "LOGON.BAT",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(dir / kLogonFile, dir / "QUILLBOX.DAT",
                  fs::copy_options::overwrite_existing);
    // One logon first, to warm DOSBox and the cache; it is not counted.
    std::string calls = "@echo off\r\nset QBWAIT=30\r\n";
    for (int k = 0; k <= logons; ++k) {
      std::string n = std::to_string(k);
      calls +=
          "echo ask>ASK" + n + ".MRK\r\ncall LOGON.BAT\r\necho go>GO" + n + ".MRK\r\n";
    }
    writeText(dir / "CALLS.BAT", calls);
    fs::path emulator = work / "dosbox";
    fs::create_directories(emulator);
    writeText(emulator / "dosbox.conf",
              "[sdl]\noutput=surface\n[dosbox]\nmemsize=4\n[cpu]\ncore=normal\n"
              "cycles=fixed 10000\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
              "[autoexec]\nmount c \"" +
                  dir.string() + "\"\nc:\ncall CALLS.BAT\nexit\n");

    std::vector<double> waits = timeDosLogons(dir, emulator, dosbox, logons);
    std::vector<double> own;
    for (int k = 0; k < logons; ++k) {
      fs::copy_file(dir / kLogonFile, dir / "QUILLBOX.DAT",
                    fs::copy_options::overwrite_existing);
      settleDisk(dir);
      own.push_back(runOnce({programs.quillnote, {}}, dir).seconds);
    }
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".MRK")
        fs::remove(entry.path());
    for (const char* file : {"CALLS.BAT", "LOGON.BAT", "QBREQ.COM"})
      fs::remove(dir / file);
    Result result;
    result.program = median(waits);
    result.floor = median(own);
    result.ratio = result.program / result.floor;
    table.row(size, run, result);
    char note[160];
    std::snprintf(note, sizeof note,
                  "qbbench: the DOSBox logon took %.1f ms more than quillnote's own run "
                  "(median of %d; goal: at most 150 ms)\n",
                  (result.program - result.floor) * 1000, logons);
    std::fputs(note, stderr);
  }

  static std::string onPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');) {
      std::string candidate = (d.empty() ? "." : d) + "/" + std::string(name);
      if (access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    return "";
  }

  // Starts the watcher with this run's programs first on the PATH.
  pid_t startWatcher(const fs::path& dir) const {
    const char* inherited = std::getenv("PATH");
    std::string path = fs::absolute(programs.quillnote).parent_path().string() + ":" +
                       fs::absolute(programs.quillbox).parent_path().string() + ":" +
                       (inherited ? inherited : "/usr/bin:/bin");
    std::string script =
        (fs::path(SOURCE_DIR) / "examples/systemd/quillbox-watch.sh").string();
    pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      setenv("PATH", path.c_str(), 1);
      int null = ::open("/dev/null", O_WRONLY);
      int log =
          ::open((work / "dosbox/watch.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (null < 0 || log < 0 || dup2(null, 1) < 0 || dup2(log, 2) < 0)
        _exit(126);
      execl("/bin/sh", "sh", script.c_str(), dir.c_str(), nullptr);
      _exit(127);
    }
    setpgid(pid, pid);
    return pid;
  }

  // Runs DOSBox headless on CALLS.BAT and times, from the directory's events, each
  // logon from its ASK mark to its GO mark; the first logon is left out.
  std::vector<double> timeDosLogons(const fs::path& dir, const fs::path& emulator,
                                    const std::string& dosbox, int logons) const {
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, dir.c_str(), IN_CLOSE_WRITE) < 0)
      throw BenchError("inotify failed");
    pid_t watcher = startWatcher(dir);
    // The watcher is ready once it has answered a request of its own.
    writeText(dir / "QBNOTICE.FLG", "notice\r\n");
    for (int tries = 0;
         fs::exists(dir / "QBNOTICE.FLG") || fs::exists(dir / "QBNOTICE.RUN"); ++tries) {
      if (tries > 2000)
        throw BenchError("the watcher does not answer (" +
                         (work / "dosbox/watch.log").string() + ")");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_t emulatorPid = fork();
    if (emulatorPid == 0) {
      setenv("HOME", emulator.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      int null = ::open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0)
        _exit(126);
      std::string conf = (emulator / "dosbox.conf").string();
      execl(dosbox.c_str(), "dosbox", "-conf", conf.c_str(), nullptr);
      _exit(127);
    }
    std::vector<double> ask(static_cast<size_t>(logons) + 1, -1);
    std::vector<double> go(ask.size(), -1);
    auto start = std::chrono::steady_clock::now();
    alignas(inotify_event) char buffer[4096];
    int status = 0;
    bool ended = false;
    while (!ended) {
      pollfd p{watch, POLLIN, 0};
      poll(&p, 1, 20);
      double now =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
          auto* event = reinterpret_cast<inotify_event*>(at);
          std::string name = event->len ? event->name : "";
          unsigned k = 0;
          if (std::sscanf(name.c_str(), "ASK%u.MRK", &k) == 1 && k < ask.size())
            ask[k] = now;
          else if (std::sscanf(name.c_str(), "GO%u.MRK", &k) == 1 && k < go.size())
            go[k] = now;
          at += sizeof(inotify_event) + event->len;
        }
      ended = waitpid(emulatorPid, &status, WNOHANG) == emulatorPid;
      if (now > 300) {
        kill(emulatorPid, SIGKILL);
        waitpid(emulatorPid, &status, 0);
        break;
      }
    }
    ::close(watch);
    kill(-watcher, SIGTERM);
    waitpid(watcher, nullptr, 0);
    std::vector<double> waits;
    for (size_t k = 1; k < ask.size(); ++k) {
      if (ask[k] < 0 || go[k] < ask[k])
        throw BenchError("DOSBox did not make logon " + std::to_string(k));
      waits.push_back(go[k] - ask[k]);
    }
    return waits;
  }

  void oneAreaBoard(const BoardShape& shape) {
    fs::path dir = fs::absolute(work / shape.name());
    // Every run finds the messages as genboard wrote them: in place again and the
    // netmail directory empty, or addressed to the alias again.
    Row row{"compile", quillbox("compile"), floor("compile"),
            [this, shape, dir] { generate(shape, dir); }, false};
    run(shape, shape.label(), {row}, [](const fs::path&) {});
  }
};

std::string firstLineOf(const std::string& path, std::string_view key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(key)) {
      size_t colon = line.find(':');
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  return "unknown";
}

// The file system type of the mount that holds `path`.
std::string fileSystemOf(const fs::path& path) {
  std::string canonical = fs::canonical(path).string();
  std::ifstream mounts("/proc/mounts");
  std::string device, point, type, rest, best, bestType = "unknown";
  while (mounts >> device >> point >> type && std::getline(mounts, rest))
    if (canonical.starts_with(point) && point.size() >= best.size()) {
      best = point;
      bestType = type;
    }
  return bestType;
}

std::string machine(const fs::path& work) {
  utsname u{};
  uname(&u);
  return "Machine: " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " processors (" +
         firstLineOf("/proc/cpuinfo", "model name") + "), Linux " + u.release + ", " +
         fileSystemOf(work) + " file system.";
}

int usage() {
  std::fputs("usage: qbbench --work DIR [--rounds N] [--only TEXT] [--quick]\n"
             "               [--quillbox PATH] [--quillnote PATH]\n",
             stderr);
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  Bench bench;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    bool last = i + 1 == args.size();
    if (args[i] == "--quick")
      bench.quick = true;
    else if (args[i] == "--work" && !last)
      bench.work = args[++i];
    else if (args[i] == "--rounds" && !last)
      bench.rounds = std::max(1, std::atoi(std::string(args[++i]).c_str()));
    else if (args[i] == "--only" && !last)
      bench.only = args[++i];
    else if (args[i] == "--quillbox" && !last)
      bench.programs.quillbox = args[++i];
    else if (args[i] == "--quillnote" && !last)
      bench.programs.quillnote = args[++i];
    else
      return usage();
  }
  if (bench.work.empty())
    return usage();
  try {
    fs::create_directories(bench.work);
    std::string about = machine(bench.work);
    std::printf("%s\n\n", about.c_str());
    bench.table.header();
    if (bench.quick) {
      bench.rounds = 1;
      bench.standardBoard({BoardKind::standard, 12, 30, 40}, true);
      bench.dosLogon({BoardKind::standard, 12, 30, 40});
      bench.oneAreaBoard({BoardKind::moved, 2, 30, 100});
      bench.oneAreaBoard({BoardKind::switched, 2, 30, 100});
    } else {
      bench.standardBoard({BoardKind::standard, 10, 100, 1800}, false);
      bench.dosLogon({BoardKind::standard, 10, 100, 1800});
      bench.standardBoard({BoardKind::standard, 20, 1250, 1800}, false);
      bench.standardBoard({BoardKind::standard, 40, 3125, 1800}, true);
      bench.standardBoard({BoardKind::standard, 80, 6250, 1800}, false);
      bench.standardBoard({BoardKind::standard, 80, 6250, 65535}, false);
      bench.standardBoard({BoardKind::standard, 1, 65535, 1800}, false);
      bench.oneAreaBoard({BoardKind::moved, 2, 4000, 100});
      bench.oneAreaBoard({BoardKind::moved, 2, 16000, 100});
      bench.oneAreaBoard({BoardKind::switched, 2, 16000, 100});
    }
    writeText(bench.work / "TABLE.md", about + "\n\n" + bench.table.text);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qbbench: %s\n", e.what());
    return 1;
  }
}
