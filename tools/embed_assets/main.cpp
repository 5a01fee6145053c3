// embed_assets: turns the web export into the sources of the asset table.
//
//   embed_assets --input DIR --output DIR [--quality N] [--threads N]
//                [--cache DIR] [--namespace NS] [--header H] [--symbol S]
//                [--stamp FILE --depfile FILE]
//
// Writes DIR/asset_table.cpp, DIR/streams.S and DIR/streams.bin, each only
// when its contents change, and prints what it stored. With --stamp, it then
// touches FILE and writes a dependency file naming every file and folder of
// the export as its inputs, so the build runs it again only when one changes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "embed.hpp"

namespace {

// Prints the problem and the usage to standard error and exits with status 2, which keeps bad
// arguments apart from the status 1 that main returns when the work itself fails.
[[noreturn]] void usage(std::string_view problem) {
  std::cerr << "embed_assets: " << problem << "\n"
            << "usage: embed_assets --input DIR --output DIR [--quality 0-11] [--threads N]\n"
            << "                    [--cache DIR] [--namespace NS] [--header H] [--symbol S]\n"
            << "                    [--stamp FILE --depfile FILE]\n";
  std::exit(2);
}

// Accepts only text that is a whole decimal number within [lo, hi]: for "5x", stoi stops after one
// character, so used is 1 and not 2, and the value is rejected. Text with no number, or a number
// too large for int, makes stoi throw, which also ends in usage; the function returns only a
// checked value.
int to_int(std::string_view text, int lo, int hi, std::string_view what) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(std::string(text), &used);
    if (used == text.size() && value >= lo && value <= hi) return value;
  } catch (const std::exception&) {
  }
  usage(std::string(what) + " out of range: " + std::string(text));
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using Clock = std::chrono::steady_clock;
  fs::path input, output, stamp, depfile;
  ostrel::embed::CompressOptions compress;
  ostrel::embed::EmitOptions emit;
  // Every option takes exactly one value, so the loop reads them in pairs; an option given twice
  // keeps its last value.
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Checked before advancing, so a trailing option with no value is reported instead of reading
    // past argv.
    if (i + 1 >= argc) usage("missing value after " + std::string(flag));
    const std::string_view value = argv[++i];
    if (flag == "--input") {
      input = value;
    } else if (flag == "--output") {
      output = value;
    } else if (flag == "--quality") {
      compress.quality = to_int(value, 0, 11, "quality");
    } else if (flag == "--threads") {
      // 0 asks for one thread per core.
      compress.threads = static_cast<unsigned>(to_int(value, 0, 1024, "threads"));
    } else if (flag == "--cache") {
      compress.cache_dir = value;
    } else if (flag == "--namespace") {
      emit.cpp_namespace = value;
    } else if (flag == "--header") {
      emit.header = value;
    } else if (flag == "--symbol") {
      emit.symbol = value;
    } else if (flag == "--stamp") {
      stamp = value;
    } else if (flag == "--depfile") {
      depfile = value;
    } else {
      usage("unknown option " + std::string(flag));
    }
  }
  if (input.empty() || output.empty()) usage("--input and --output are required");
  if (stamp.empty() != depfile.empty()) usage("--stamp and --depfile go together");

  try {
    const auto start = Clock::now();
    std::vector<fs::path> inputs;
    // inputs collects every file and folder the walk read; it later becomes the dependency list.
    const auto files = ostrel::embed::collect_files(input, &inputs);
    const auto read = Clock::now();
    const auto layout = ostrel::embed::compress_all(files, compress);
    const auto packed = Clock::now();
    // The same path goes to generate, whose streams.S includes it by absolute path, and to the
    // write below; the two must agree.
    const fs::path bin = output / "streams.bin";
    const auto generated = ostrel::embed::generate(files, layout, bin, emit);
    // Each bool adds 0 or 1, so this counts the files actually rewritten.
    int written = 0;
    written += ostrel::embed::write_if_changed(bin, generated.streams_bin);
    written += ostrel::embed::write_if_changed(output / "streams.S", generated.streams_asm);
    written += ostrel::embed::write_if_changed(output / "asset_table.cpp", generated.table_cpp);
    if (!stamp.empty()) {
      ostrel::embed::write_if_changed(depfile, ostrel::embed::depfile_text(stamp, inputs));
      // Removing first forces a fresh write even when the contents are the same, so the stamp's
      // modification time moves past its inputs' times; otherwise write_if_changed would leave the
      // old stamp in place.
      fs::remove(stamp);
      ostrel::embed::write_if_changed(stamp, std::string_view("embedded\n"));
    }

    // original counts every path's bytes; distinct counts each stream's file once. For example,
    // two identical 100-byte files give original 200 and distinct 100.
    std::size_t original = 0, distinct = 0;
    for (const auto& f : files) original += f.bytes.size();
    std::vector<bool> seen(layout.streams.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!seen[layout.stream_of[i]]) distinct += files[i].bytes.size();
      seen[layout.stream_of[i]] = true;
    }
    const auto ms = [](auto a, auto b) {
      return std::chrono::duration<double, std::milli>(b - a).count();
    };
    std::printf(
        "embed_assets: %zu paths, %zu streams, %zu bytes (%zu distinct) stored as %zu bytes "
        "at quality %d; read %.0f ms, compress %.0f ms, total %.0f ms; %d file(s) updated\n",
        files.size(), layout.streams.size(), original, distinct, generated.streams_bin.size(),
        compress.quality, ms(start, read), ms(read, packed), ms(start, Clock::now()), written);
  } catch (const std::exception& e) {
    // Failures while collecting, compressing or writing end here with status 1.
    std::cerr << "embed_assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
