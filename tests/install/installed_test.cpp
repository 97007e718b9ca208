// The programs installed into a staging directory and run from there, and the Debian
// package of the same files, looked into with dpkg-deb, installed with dpkg and
// checked by lintian.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/install/installboard.h"
#include "tests/install/staging.h"
#include "tests/quillbox/runboard.h"

namespace qb::test {
namespace {
namespace fs = std::filesystem;

const char* const kGuides[] = {"quillbox.md",  "editor.md", "quillnote.md",
                               "quillinfo.md", "tosser.md", "setup.md"};

// The files every installation holds, below the prefix; the package's manual pages
// are compressed, as Debian ships them, and it has a changelog.
std::vector<std::string> expectedFiles(bool packaged = false) {
  std::string compressed = packaged ? ".gz" : "";
  std::vector<std::string> files;
  for (const std::string& program : installedPrograms()) {
    files.push_back("bin/" + program);
    files.push_back("share/man/man1/" + program + ".1" + compressed);
    files.push_back("share/bash-completion/completions/" + program);
  }
  files.push_back("share/man/man5/quillbox.cnf.5" + compressed);
  files.push_back("share/doc/quillbox/README.md");
  files.push_back("share/doc/quillbox/copyright");
  if (packaged)
    files.push_back("share/doc/quillbox/changelog.gz");
  for (const char* guide : kGuides)
    files.push_back(std::string("share/doc/quillbox/") + guide);
  files.push_back("share/doc/quillbox/examples/QUILLBOX.CNF");
  for (const char* folder : {"systemd", "dos"})
    for (const auto& entry :
         fs::directory_iterator(fs::path(SOURCE_DIR) / "examples" / folder))
      files.push_back(std::string("share/doc/quillbox/examples/") + folder + "/" +
                      entry.path().filename().string());
  // The board's request program, where nasm was there to assemble it.
  if (!std::string_view(QBREQ_COM).empty())
    files.push_back("share/quillbox/dos/QBREQ.COM");
  return files;
}

bool isExecutable(const fs::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & 0111) == 0111;
}

TEST(Install, PutsEveryFileBelowThePrefixInDestdir) {
  const Staging& s = staging();
  ASSERT_EQ(s.install.status, 0) << s.install.out << s.install.err;
  for (const std::string& file : expectedFiles())
    EXPECT_TRUE(fs::is_regular_file(s.root() / file)) << file;
  for (const std::string& program : installedPrograms())
    EXPECT_TRUE(isExecutable(s.root() / "bin" / program)) << program;
  std::string outside;
  for (const auto& entry : fs::recursive_directory_iterator(s.destdir.path()))
    if (!entry.is_directory() &&
        !entry.path().string().starts_with(s.root().string() + "/"))
      outside += entry.path().string() + " ";
  EXPECT_EQ(outside, "");
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The links of a Markdown text, in their order, without their #anchors.
std::vector<std::string> linksOf(const std::string& text) {
  std::vector<std::string> links;
  for (size_t at = text.find("]("); at != std::string::npos;
       at = text.find("](", at + 2)) {
    std::string target = text.substr(at + 2, text.find(')', at) - at - 2);
    links.push_back(target.substr(0, target.find('#')));
  }
  return links;
}

// The guides stand beside the README where they are installed, not in a doc/ of their
// own as in the source tree: every link of the README and the guides to an installed
// file still leads to that file; every other link is as in the source.
TEST(Install, TheInstalledGuidesLinksLeadToTheirFiles) {
  const Staging& s = staging();
  fs::path docs = s.root() / "share/doc/quillbox";
  std::vector<std::string> pages = {"README.md"};
  for (const char* guide : kGuides)
    pages.push_back(std::string("doc/") + guide);
  int followed = 0;
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    fs::path source = fs::path(SOURCE_DIR) / page;
    fs::path installed = docs / fs::path(page).filename();
    std::vector<std::string> sourceLinks = linksOf(readFile(source));
    std::vector<std::string> installedLinks = linksOf(readFile(installed));
    ASSERT_EQ(installedLinks.size(), sourceLinks.size());
    for (size_t i = 0; i < sourceLinks.size(); ++i) {
      fs::path target = (source.parent_path() / sourceLinks[i]).lexically_normal();
      bool isGuide = std::find(pages.begin(), pages.end(),
                               fs::relative(target, SOURCE_DIR).string()) != pages.end();
      if (!isGuide) {
        // A developer's file, which stays in the source tree, or an anchor.
        EXPECT_EQ(installedLinks[i], sourceLinks[i]);
        continue;
      }
      ++followed;
      fs::path reached = installed.parent_path() / installedLinks[i];
      ASSERT_TRUE(fs::is_regular_file(reached)) << installedLinks[i];
      EXPECT_EQ(readFile(reached), readFile(target)) << installedLinks[i];
    }
  }
  EXPECT_GT(followed, 0);
}

// The DOS program goes to the board's drive as it was assembled: a copy, not a program
// of this machine.
TEST(Install, TheBoardsRequestProgramIsTheAssembledOne) {
  if (std::string_view(QBREQ_COM).empty())
    GTEST_SKIP() << "nasm was not there: QBREQ.COM was left out of the build";
  const Staging& s = staging();
  fs::path installed = s.root() / "share/quillbox/dos/QBREQ.COM";
  EXPECT_EQ(readFile(installed), readFile(QBREQ_COM));
  EXPECT_FALSE(isExecutable(installed));
}

TEST(Install, EachInstalledProgramNamesItsVersion) {
  const Staging& s = staging();
  for (const std::string& program : installedPrograms()) {
    SCOPED_TRACE(program);
    ScratchDir dir;
    RunResult run =
        runProgram((s.root() / "bin" / program).string(), {"--version"}, dir.path());
    EXPECT_EQ(run.out, program + " " + QUILLBOX_VERSION + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(dir.list().empty());
  }
}

// The README's commands, typed in the board's directory, find the programs on the
// PATH: compile, a logon, an update.
TEST(Install, InstalledProgramsServeABoardFromThePath) {
  const Staging& s = staging();
  ScratchDir board;
  writeMailBoard(board);
  const char* path = std::getenv("PATH");
  std::string searchPath =
      "PATH=" + (s.root() / "bin").string() + ":" + (path ? path : "");
  auto run = [&](std::vector<std::string> command) {
    command.insert(command.begin(), searchPath);
    return runProgram("/usr/bin/env", command, board.path());
  };
  RunResult compile = run({"quillbox", "compile"});
  ASSERT_EQ(compile.status, 0) << compile.out << compile.err;
  EXPECT_TRUE(compile.out.ends_with("We're all done!\n")) << compile.out;
  logOnJohn(board);
  RunResult logon = run({"quillnote"});
  EXPECT_EQ(logon.status, 0) << logon.out << logon.err;
  EXPECT_EQ(readAnyCase(board, "QUILLBOX.BBS"), johnsNotice());
  RunResult update = run({"quillbox", "update"});
  EXPECT_EQ(update.status, 0) << update.out << update.err;
  EXPECT_FALSE(readAnyCase(board, "QUILLBOX.DAT"));
}

std::string dpkgDeb() {
  return findOnPath("dpkg-deb");
}

TEST(Package, CarriesTheNameVersionAndMaintainer) {
  const Package& p = package();
  ASSERT_EQ(p.cpack.status, 0) << p.cpack.out << p.cpack.err;
  ASSERT_FALSE(p.deb.empty()) << p.cpack.out;
  if (dpkgDeb().empty())
    GTEST_SKIP() << "no dpkg-deb";
  std::map<std::string, std::string> expected = {
      {"Package", "quillbox\n"},
      {"Version", std::string(QUILLBOX_VERSION) + "\n"},
      {"Maintainer", "the Quillbox authors <quillbox@quillbox.invalid>\n"},
      {"Section", "comm\n"},
      {"Priority", "optional\n"},
      {"Architecture", runTool(findOnPath("dpkg"), {"--print-architecture"}).out},
  };
  for (const auto& [field, value] : expected)
    EXPECT_EQ(runTool(dpkgDeb(), {"-f", p.deb, field}).out, value) << field;
  EXPECT_NE(runTool(dpkgDeb(), {"-f", p.deb, "Depends"}).out.find("libc6"),
            std::string::npos);
  std::string description = runTool(dpkgDeb(), {"-f", p.deb, "Description"}).out;
  EXPECT_TRUE(description.starts_with("mail waiting notices")) << description;
  EXPECT_NE(description.find("\n quillnote, run at each logon"), std::string::npos);
}

TEST(Package, HoldsTheProgramsManPagesAndGuidesBelowUsr) {
  const Package& p = package();
  ASSERT_FALSE(p.deb.empty()) << p.cpack.out << p.cpack.err;
  if (dpkgDeb().empty())
    GTEST_SKIP() << "no dpkg-deb";
  RunResult listing = runTool(dpkgDeb(), {"-c", p.deb});
  ASSERT_EQ(listing.status, 0) << listing.err;
  // "-rwxr-xr-x root/root 400264 2026-12-22 08:18 ./usr/bin/quillbox"
  std::map<std::string, std::string> modes;
  std::stringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    std::stringstream fields(line);
    std::string mode, owner, size, date, time, path;
    fields >> mode >> owner >> size >> date >> time >> path;
    EXPECT_EQ(owner, "root/root") << line;
    EXPECT_TRUE(path.starts_with("./usr/")) << line;
    modes[path] = mode;
  }
  for (const std::string& file : expectedFiles(true))
    EXPECT_TRUE(modes.count("./usr/" + file)) << file;
  for (const std::string& program : installedPrograms())
    EXPECT_EQ(modes["./usr/bin/" + program], "-rwxr-xr-x") << program;
}

// dpkg on a root of its own: the package goes in and out again without a trace.
TEST(Package, InstallsAndRemovesCleanlyWithDpkg) {
  const Package& p = package();
  ASSERT_FALSE(p.deb.empty()) << p.cpack.out << p.cpack.err;
  std::string dpkg = findOnPath("dpkg");
  if (dpkg.empty())
    GTEST_SKIP() << "no dpkg";
  ScratchDir root;
  root.write("var/lib/dpkg/status", "");
  fs::create_directories(root / "var/lib/dpkg/info");
  fs::create_directories(root / "var/lib/dpkg/updates");
  auto runDpkg = [&](std::vector<std::string> args) {
    // The libraries the package depends on are the host's, not the empty root's.
    std::vector<std::string> all = {"--root=" + root.path().string(), "--log=/dev/null",
                                    "--force-not-root", "--force-depends"};
    all.insert(all.end(), args.begin(), args.end());
    return runTool(dpkg, all);
  };
  RunResult install = runDpkg({"-i", p.deb});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  for (const std::string& file : expectedFiles(true))
    EXPECT_TRUE(fs::is_regular_file(root / ("usr/" + file))) << file;
  // The pages and the changelog as Debian's gzip -9n makes them: no name and no time
  // in the header, and the source's bytes inside.
  fs::path changelog = root / "usr/share/doc/quillbox/changelog.gz";
  for (const fs::path& file :
       {root / "usr/share/man/man1/quillbox.1.gz",
        root / "usr/share/man/man5/quillbox.cnf.5.gz", changelog}) {
    SCOPED_TRACE(file.string());
    std::string gz = readFile(file);
    ASSERT_GE(gz.size(), 10u);
    EXPECT_EQ(gz.substr(0, 3), std::string("\x1f\x8b\x08", 3));
    EXPECT_EQ(gz[3] & 0x08, 0);                       // no file name
    EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0')); // no time
  }
  for (const fs::path& page : {root / "usr/share/man/man1/quillbox.1.gz",
                               root / "usr/share/man/man5/quillbox.cnf.5.gz"}) {
    std::string source = (fs::path(SOURCE_DIR) / "doc/man" / page.stem()).string();
    EXPECT_EQ(runTool("/bin/sh",
                      {"-c", "gzip -dc \"$0\" | cmp - \"$1\"", page.string(), source})
                  .status,
              0)
        << page;
  }
  // A native package's changelog, in Debian's format, for this version.
  std::string entry =
      runTool("/bin/sh", {"-c", "gzip -dc \"$0\"", changelog.string()}).out;
  EXPECT_TRUE(entry.starts_with("quillbox (" + std::string(QUILLBOX_VERSION) +
                                ") unstable; urgency=medium\n\n  * "))
      << entry;
  EXPECT_NE(entry.find("\n -- the Quillbox authors <quillbox@quillbox.invalid>  "),
            std::string::npos)
      << entry;
  // The copyright in Debian's machine-readable format.
  std::string copyright = readFile(root / "usr/share/doc/quillbox/copyright");
  EXPECT_EQ(copyright, readFile(fs::path(SOURCE_DIR) / "cmake/copyright"));
  EXPECT_TRUE(copyright.starts_with(
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
  EXPECT_NE(runDpkg({"-s", "quillbox"}).out.find("Status: install ok installed"),
            std::string::npos);

  RunResult purge = runDpkg({"-P", "quillbox"});
  EXPECT_EQ(purge.status, 0) << purge.out << purge.err;
  std::string left;
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    std::string relative = fs::relative(entry.path(), root.path()).string();
    if (!relative.starts_with("var"))
      left += relative + " ";
  }
  EXPECT_EQ(left, "");
  EXPECT_EQ(runDpkg({"-s", "quillbox"}).status, 1);
}

// What readelf shows of an installed program: its header, dynamic section, program
// headers and dynamic symbols.
std::string elfOf(const fs::path& program) {
  return runTool(findOnPath("readelf"), {"-W", "-h", "-d", "-l", "--dyn-syms", program})
      .out;
}

bool mentions(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// The programs read tossed mail and run as root from cron: the release build is made
// as Debian makes its own packages (position independent, the GOT read-only and bound
// at load, the C library's fortified calls, stack canaries).
TEST(Install, ProgramsAreBuiltWithDebiansHardening) {
  if (!QUILLBOX_HARDENED)
    GTEST_SKIP() << "a sanitizer build, which is not hardened";
  if (findOnPath("readelf").empty())
    GTEST_SKIP() << "no readelf";
  const Staging& s = staging();
  ASSERT_EQ(s.install.status, 0) << s.install.out << s.install.err;
  for (const std::string& program : installedPrograms()) {
    SCOPED_TRACE(program);
    std::string elf = elfOf(s.root() / "bin" / program);
    ASSERT_TRUE(mentions(elf, "ELF Header:")) << elf;
    EXPECT_TRUE(mentions(elf, "Type:                              DYN ")) << "not PIE";
    EXPECT_TRUE(mentions(elf, "Flags: NOW PIE")) << "no FLAGS_1 NOW PIE";
    EXPECT_TRUE(mentions(elf, "(FLAGS)              BIND_NOW")) << "no BIND_NOW";
    EXPECT_TRUE(mentions(elf, "GNU_RELRO")) << "no RELRO";
    EXPECT_TRUE(mentions(elf, " __stack_chk_fail@")) << "no stack protector";
    // A fortified call is one of the C library's __*_chk checks, besides the
    // stack protector's own.
    bool fortified = false;
    for (size_t at = elf.find("_chk@"); at != std::string::npos && !fortified;
         at = elf.find("_chk@", at + 1)) {
      size_t start = elf.rfind(' ', at) + 1;
      std::string symbol = elf.substr(start, at + 4 - start);
      fortified = symbol.starts_with("__") && symbol != "__stack_chk";
    }
    EXPECT_TRUE(fortified) << "no fortified call";
  }
}

// lintian, with its informational and pedantic tags as well, finds nothing to say
// of the package.
TEST(Package, IsLintianClean) {
  if (!QUILLBOX_HARDENED)
    GTEST_SKIP() << "a sanitizer build, whose package is not the release's";
  std::string lintian = findOnPath("lintian");
  if (lintian.empty())
    GTEST_SKIP() << "no lintian";
  const Package& p = package();
  ASSERT_FALSE(p.deb.empty()) << p.cpack.out << p.cpack.err;
  RunResult run =
      runTool(lintian, {"-I", "--pedantic", "--tag-display-limit", "0", p.deb});
  EXPECT_EQ(run.out, "") << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
}

} // namespace
} // namespace qb::test
