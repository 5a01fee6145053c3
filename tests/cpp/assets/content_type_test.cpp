/*
 * Checks the content-signature table and the two lookups built on it: the order and kind of every
 * row from content_signatures(), the row that sniff_content picks from leading bytes, the MIME
 * type that guess_mime_type derives from bytes plus a path, and the rules the HTML row applies to
 * its markers. The helpers at, join and S build zero-padded byte buffers that may hold embedded
 * NULs. The Sniffed, Guess and Markup structs carry parameterized cases, and each has a PrintTo so
 * that a failure names the case rather than dumping raw bytes.
 */
#include "assets/content_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.hpp"

namespace ostrel::assets {
namespace {

using testing::bytes_of;

// `magic` placed at `offset` in an otherwise zero buffer of `size` bytes.
Bytes at(std::size_t offset, std::string_view magic, std::size_t size = 0) {
  // The buffer is as long as the larger of `size` and the end of the magic, so the magic always
  // fits. For example, at(60, "BOOKMOBI") gives 68 bytes, and at(0, "ustar", 10) gives 10 bytes
  // ending in five zeros.
  Bytes b(std::max(size, offset + magic.size()), 0);
  // Iterator arithmetic takes a signed difference, hence the cast from the unsigned offset.
  std::copy(magic.begin(), magic.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
  return b;
}
// `a` is taken by value, so the returned buffer is a new copy with `b` appended.
Bytes join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A string_view built from a bare const char* stops at the first NUL, so a literal such as
// "\0\0\1\0" would become empty; passing the length explicitly keeps every byte.
std::string_view S(const char* p, std::size_t n) { return {p, n}; }

// Both the extension order and each row's kind are compared, because sniff_content lets the first
// matching row decide.
TEST(ContentSignatures, RowsKeepTheirOrderAndKinds) {
  // Each kind lists the extensions of its rows in table order. "epub" appears under both book and
  // archive, so the table is expected to hold two rows with that extension.
  const std::vector<std::pair<SignatureKind, std::string>> kinds = {
      {SignatureKind::application, "wasm elf exe dll class bc mach dex dey der obj pem"},
      {SignatureKind::book, "epub mobi"},
      {SignatureKind::image, "jpg jp2 png gif webp cr2 tif bmp jxr psd ico heif avif jxl ora djvu"},
      {SignatureKind::video, "mp4 m4v mkv webm mov avi wmv mpg flv"},
      {SignatureKind::audio, "midi mp3 m4a opus ogg flac wav amr aac aiff dsf ape"},
      {SignatureKind::font, "woff woff2 ttf otf"},
      {SignatureKind::document, "doc docx xls xlsx ppt pptx odt ods odp"},
      {SignatureKind::archive,
       "epub zip tar par2 rar gz bz2 bz3 7z xz pdf swf rtf eot ps sqlite nes crx cab deb ar Z lz "
       "rpm dcm zst lz4 msi cpio"},
      {SignatureKind::text, "html xml sh"},
  };
  std::string expected, actual;
  // Every list is followed by a space, just as each row is in `actual`, so the two strings line up
  // exactly, trailing space included.
  for (const auto& [kind, list] : kinds) expected += list + " ";
  const auto rows = content_signatures();
  // 96 is the total word count of the lists: 12+2+16+9+12+4+9+29+3. ASSERT stops the test before
  // rows[k] could run past the end.
  ASSERT_EQ(rows.size(), 96u);
  // k keeps counting across all kinds, so it indexes the table in step with the words of the
  // lists.
  std::size_t k = 0;
  for (const auto& row : rows) actual += std::string(row.extension) + " ";
  EXPECT_EQ(actual, expected);
  for (const auto& [kind, list] : kinds) {
    // A list has one more word than spaces, so "epub mobi" checks two rows; `words` counts down
    // while k advances, and k ends at 96.
    for (std::size_t words = std::count(list.begin(), list.end(), ' ') + 1; words-- > 0; ++k) {
      EXPECT_EQ(rows[k].kind, kind) << rows[k].extension;
    }
  }
  // The rows given in full, by their place in the table.
  EXPECT_EQ(rows[16].mime, "image/png");
  // The indexes follow from the counts: 12 application and 2 book rows put jpg at 14, png at 16
  // and ico at 24; the 51 rows before font put ttf at 53; the 93 rows before text put html at 93.
  EXPECT_EQ(rows[24].mime, "image/vnd.microsoft.icon");
  EXPECT_EQ(rows[53].mime, "application/font-sfnt");
  EXPECT_EQ(rows[93].mime, "text/html");
}

struct Sniffed {
  Bytes bytes;
  std::string_view extension;  // of the row expected to decide; empty: none

  // Without this, gtest would print each parameter's raw bytes when naming a failing case.
  friend void PrintTo(const Sniffed& s, std::ostream* os) {
    *os << (s.extension.empty() ? "(none)" : s.extension) << " from " << s.bytes.size() << " bytes";
  }
};

class SniffContent : public ::testing::TestWithParam<Sniffed> {};

TEST_P(SniffContent, FirstMatchingRowDecides) {
  const auto row = sniff_content(GetParam().bytes);
  if (GetParam().extension.empty()) {
    // gtest evaluates the streamed message only when the expectation fails, which here means a row
    // was found, so row->extension is never read from an empty optional.
    EXPECT_FALSE(row.has_value()) << row->extension;
  } else {
    // ASSERT ends the test on failure, so the dereference below only runs when a row exists.
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->extension, GetParam().extension);
  }
}

// A Compound File header whose root directory entry (sector 0, 512-byte
// sectors) carries `clsid`.
Bytes compound_file(std::string_view clsid) {
  // 1024 bytes hold the 512-byte header sector plus sector 0, which carries the root directory
  // entry.
  Bytes b = at(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 1024);
  // A shift of 9 gives sectors of 1 << 9 = 512 bytes, so sector 0 begins at byte 512.
  b[0x1E] = 9;  // sector shift
  // The class id goes 0x50 bytes into the root entry, at bytes 592 to 607, well inside the
  // 1024-byte buffer.
  std::copy(clsid.begin(), clsid.end(), b.begin() + 512 + 0x50);
  return b;
}

// The rows given in full are each tried at their exact length and one byte short, showing that a
// signature must be present in its entirety. The final groups expect no row for a Compound File of
// unknown class, for truncated headers, for empty input, and for the JSON, script, CSS, SVG and
// text files the application labels by extension.
INSTANTIATE_TEST_SUITE_P(
    Signatures, SniffContent,
    ::testing::Values(
        // The four rows given in full, at their exact lengths and one short.
        Sniffed{bytes_of("\x89PNG"), "png"}, Sniffed{bytes_of("\x89PN"), ""},
        Sniffed{at(0, S("\0\0\1\0", 4)), "ico"}, Sniffed{at(0, S("\0\0\1", 3)), ""},
        Sniffed{at(0, S("\0\1\0\0\0", 5)), "ttf"}, Sniffed{at(0, S("\0\1\0\0", 4)), ""},
        Sniffed{bytes_of("<!DOCTYPE html>"), "html"},
        // Each further format by its published magic number.
        Sniffed{at(0, S("\0asm\1\0\0\0", 8)), "wasm"},
        Sniffed{bytes_of("\x7F"
                         "ELF\2\1"),
                "elf"},
        Sniffed{bytes_of("MZ\x90"), "exe"}, Sniffed{bytes_of("\xCA\xFE\xBA\xBE"), "class"},
        Sniffed{bytes_of("BC\xC0\xDE"), "bc"}, Sniffed{bytes_of("\xCF\xFA\xED\xFE"), "mach"},
        Sniffed{at(0, S("dex\n035\0", 8)), "dex"}, Sniffed{at(0, S("dey\n036\0", 8)), "dey"},
        Sniffed{bytes_of("\x30\x82\x01\x0A"), "der"}, Sniffed{at(0, "\x64\x86", 20), "obj"},
        Sniffed{bytes_of("-----BEGIN CERTIFICATE-----"), "pem"},
        Sniffed{join(at(0, "PK\x03\x04", 30), bytes_of("mimetypeapplication/epub+zip")), "epub"},
        Sniffed{at(60, "BOOKMOBI"), "mobi"}, Sniffed{bytes_of("\xFF\xD8\xFF\xE0"), "jpg"},
        Sniffed{at(0, S("\0\0\0\x0CjP  \r\n\x87\n", 12)), "jp2"},
        Sniffed{bytes_of("GIF89a"), "gif"}, Sniffed{bytes_of("RIFF\1\0\0\0WEBPVP8 "), "webp"},
        Sniffed{at(0, S("II*\0\x10\0\0\0CR", 10)), "cr2"}, Sniffed{at(0, S("MM\0*", 4)), "tif"},
        Sniffed{bytes_of("BM6\0"), "bmp"}, Sniffed{bytes_of("II\xBC\x01"), "jxr"},
        Sniffed{bytes_of("8BPS"), "psd"}, Sniffed{at(4, "ftypheic"), "heif"},
        Sniffed{at(4, "ftypavif"), "avif"}, Sniffed{bytes_of("\xFF\x0A"), "jxl"},
        Sniffed{join(at(0, "PK\x03\x04", 30), bytes_of("mimetypeimage/openraster")), "ora"},
        Sniffed{bytes_of("AT&TFORM\0\0\0\0DJVU"), "djvu"}, Sniffed{at(4, "ftypisom"), "mp4"},
        Sniffed{at(4, "ftypM4V "), "m4v"},
        Sniffed{join(at(0, "\x1A\x45\xDF\xA3"), bytes_of("\x42\x82\x88matroska")), "mkv"},
        Sniffed{join(at(0, "\x1A\x45\xDF\xA3"), bytes_of("\x42\x82\x84webm")), "webm"},
        Sniffed{at(4, "ftypqt  "), "mov"}, Sniffed{bytes_of("RIFF\0\0\0\0AVI LIST"), "avi"},
        Sniffed{bytes_of("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9"), "wmv"},
        Sniffed{at(0, S("\0\0\1\xBA", 4)), "mpg"}, Sniffed{bytes_of("FLV\x01\x05"), "flv"},
        Sniffed{bytes_of("MThd"), "midi"}, Sniffed{bytes_of("ID3\x03"), "mp3"},
        Sniffed{at(4, "ftypM4A "), "m4a"},
        Sniffed{join(at(0, "OggS", 28), bytes_of("OpusHead")), "opus"},
        Sniffed{bytes_of("OggS\0\2"), "ogg"}, Sniffed{bytes_of("fLaC"), "flac"},
        Sniffed{bytes_of("RIFF\0\0\0\0WAVEfmt "), "wav"}, Sniffed{bytes_of("#!AMR\n"), "amr"},
        Sniffed{bytes_of("\xFF\xF1\x50"), "aac"}, Sniffed{bytes_of("FORM\0\0\0\0AIFF"), "aiff"},
        Sniffed{bytes_of("DSD "), "dsf"}, Sniffed{bytes_of("MAC "), "ape"},
        Sniffed{bytes_of("wOFF"), "woff"}, Sniffed{bytes_of("wOF2"), "woff2"},
        Sniffed{at(0, S("OTTO\0", 5)), "otf"},
        Sniffed{compound_file(S("\x06\x09\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 16)), "doc"},
        Sniffed{join(at(0, "PK\x03\x04", 30), bytes_of("word/document.xml")), "docx"},
        Sniffed{compound_file(S("\x20\x08\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 16)), "xls"},
        Sniffed{join(at(0, "PK\x03\x04", 30), bytes_of("[Content_Types].xml......xl/workbook.xml")),
                "xlsx"},
        Sniffed{compound_file(S("\x10\x8D\x81\x64\x9B\x4F\xCF\x11\x86\xEA\x00\xAA\x00\xB9\x29\xE8",
                                16)),
                "ppt"},
        Sniffed{join(at(0, "PK\x03\x04", 30), bytes_of("ppt/slides/slide1.xml")), "pptx"},
        Sniffed{join(at(0, "PK\x03\x04", 30),
                     bytes_of("mimetypeapplication/vnd.oasis.opendocument.text")),
                "odt"},
        Sniffed{join(at(0, "PK\x03\x04", 30),
                     bytes_of("mimetypeapplication/vnd.oasis.opendocument.spreadsheet")),
                "ods"},
        Sniffed{join(at(0, "PK\x03\x04", 30),
                     bytes_of("mimetypeapplication/vnd.oasis.opendocument.presentation")),
                "odp"},
        Sniffed{join(at(0, "PK\x03\x04", 30), bytes_of("data.bin")), "zip"},
        Sniffed{bytes_of("PK\x05\x06"), "zip"}, Sniffed{at(257, "ustar"), "tar"},
        Sniffed{at(0, S("PAR2\0PKT", 8)), "par2"}, Sniffed{at(0, S("Rar!\x1A\x07\0", 7)), "rar"},
        Sniffed{bytes_of("\x1F\x8B\x08"), "gz"}, Sniffed{bytes_of("BZh91AY"), "bz2"},
        Sniffed{bytes_of("BZ3v1"), "bz3"}, Sniffed{bytes_of("7z\xBC\xAF\x27\x1C"), "7z"},
        Sniffed{at(0, S("\xFD"
                        "7zXZ\0",
                        6)),
                "xz"},
        Sniffed{bytes_of("%PDF-1.7"), "pdf"}, Sniffed{bytes_of("CWS\x0A"), "swf"},
        Sniffed{bytes_of("{\\rtf1\\ansi"), "rtf"},
        Sniffed{join(join(at(8, S("\2\0\2\0", 4), 34), bytes_of("LP")), {}), "eot"},
        Sniffed{bytes_of("%!PS-Adobe-3.0"), "ps"},
        Sniffed{at(0, S("SQLite format 3\0", 16)), "sqlite"}, Sniffed{bytes_of("NES\x1A"), "nes"},
        Sniffed{bytes_of("Cr24"), "crx"}, Sniffed{bytes_of("MSCF"), "cab"},
        Sniffed{bytes_of("!<arch>\ndebian-binary   "), "deb"},
        Sniffed{bytes_of("!<arch>\nlibfoo.o/"), "ar"}, Sniffed{bytes_of("\x1F\x9D\x90"), "Z"},
        Sniffed{bytes_of("LZIP\x01"), "lz"}, Sniffed{bytes_of("\xED\xAB\xEE\xDB"), "rpm"},
        Sniffed{at(128, "DICM"), "dcm"}, Sniffed{bytes_of("\x28\xB5\x2F\xFD"), "zst"},
        Sniffed{bytes_of("\x04\x22\x4D\x18"), "lz4"},
        Sniffed{compound_file(S("\x84\x10\x0C\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 16)), "msi"},
        Sniffed{bytes_of("070701000000"), "cpio"},
        Sniffed{bytes_of("<?xml version=\"1.0\"?>"), "xml"}, Sniffed{bytes_of("#!/bin/sh\n"), "sh"},
        // A compound file of no known class, and bytes that are cut short.
        Sniffed{compound_file(std::string(16, '\x55')), ""},
        Sniffed{bytes_of("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), ""}, Sniffed{at(0, "ustar", 10), ""},
        Sniffed{Bytes(), ""},
        // What this application stores and labels by extension.
        Sniffed{bytes_of("[{\"word\":\"river\"}]"), ""}, Sniffed{bytes_of("{\"a\":1}"), ""},
        Sniffed{bytes_of("(globalThis.TURBOPACK||=[]).push([])"), ""},
        Sniffed{bytes_of("\"use strict\";var a=1"), ""},
        Sniffed{bytes_of("self.__BUILD_MANIFEST={}"), ""},
        Sniffed{bytes_of("@font-face{font-family:x}"), ""},
        Sniffed{bytes_of(":root{--paper:#fff}"), ""},
        Sniffed{bytes_of("*,:after,:before{box-sizing:border-box}"), ""},
        Sniffed{bytes_of("1:\"$Sreact.fragment\"\n0:{}"), ""},
        Sniffed{bytes_of("0:{\"P\":null}"), ""},
        Sniffed{bytes_of("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), ""},
        Sniffed{bytes_of("Copyright 2016 The Space Mono Project Authors"), ""}));

// One case: the bytes, the path they are stored under, and the MIME type expected.
struct Guess {
  Bytes bytes;
  std::string_view path;
  std::string_view mime;

  // Prints path and type only, since many cases share the same bytes.
  friend void PrintTo(const Guess& g, std::ostream* os) {
    *os << '"' << g.path << "\" -> " << g.mime;
  }
};

class GuessMimeType : public ::testing::TestWithParam<Guess> {};

// The cases fix this precedence. A lowercase ".svg" ending wins even over a PNG signature.
// Otherwise a matching signature wins, so the HTML document under ".json" stays text/html. Next
// comes a known lowercase extension, and a bare name such as "js" counts as one. Anything else
// answers text/html, including no extension, "file.", an upper-case ending, or a dot that belongs
// only to a folder name.
TEST_P(GuessMimeType, SignatureThenExtension) {
  EXPECT_EQ(guess_mime_type(GetParam().bytes, GetParam().path), GetParam().mime) << GetParam().path;
}

// Begins with the doctype marker, so the html row decides unless the path ends in ".svg".
const Bytes kDocument = bytes_of("<!DOCTYPE html><html lang=\"en\"></html>");
// Matches no signature, so every answer for it comes from the path alone.
const Bytes kJson = bytes_of("[{\"word\":\"river\"}]");
// The first four bytes are the png row's full signature, so the upper-case ".PNG" path still
// answers image/png.
const Bytes kPng = bytes_of("\x89PNG\r\n\x1A\n");

INSTANTIATE_TEST_SUITE_P(
    Answers, GuessMimeType,
    ::testing::Values(
        Guess{kDocument, "index.html", "text/html"},
        Guess{kDocument, "assets/missing.json", "text/html"},
        Guess{kDocument, "nothing.svg", "image/svg+xml"}, Guess{kDocument, "a.SVG", "text/html"},
        Guess{kJson, "assets/geo.json", "application/json"}, Guess{kJson, "geo.txt", "text/plain"},
        Guess{kJson, "geo", "text/html"}, Guess{kJson, "assets/GEO.JSON", "text/html"},
        Guess{kPng, "icon.PNG", "image/png"}, Guess{kPng, "icon.svg", "image/svg+xml"},
        Guess{at(0, S("\0\0\1\0", 4)), "favicon.ico", "image/vnd.microsoft.icon"},
        Guess{bytes_of("plain"), "favicon.ico", "image/vnd.microsoft.icon"},
        Guess{at(0, S("\0\1\0\0\0", 5)), "fonts/SpaceMono-Regular.bin", "application/font-sfnt"},
        Guess{bytes_of("a{}"), "x.css", "text/css"}, Guess{bytes_of("a"), "x.less", "text/css"},
        Guess{bytes_of("a"), "x.sass", "text/css"}, Guess{bytes_of("a"), "x.styl", "text/css"},
        Guess{bytes_of("a,b"), "x.csv", "text/csv"},
        Guess{bytes_of("1"), "x.js", "text/javascript"},
        Guess{bytes_of("1"), "x.mjs", "text/javascript"},
        Guess{bytes_of("{}"), "x.jsonld", "application/ld+json"},
        Guess{bytes_of("x"), "x.mp4", "video/mp4"},
        Guess{bytes_of("x"), "x.rtf", "application/rtf"},
        Guess{bytes_of("x"), "x.bin", "application/octet-stream"},
        Guess{bytes_of("0:{}"), "index.txt", "text/plain"},
        Guess{bytes_of("x"), "js", "text/javascript"}, Guess{bytes_of("x"), "css", "text/css"},
        Guess{bytes_of("x"), "json", "application/json"},
        Guess{bytes_of("x"), "file.", "text/html"}, Guess{bytes_of("x"), "", "text/html"},
        Guess{bytes_of("x"), "a.json/b", "text/html"},
        // A JavaScript file with a shell line is still labelled by its signature.
        Guess{bytes_of("#!/usr/bin/env node"), "x.js", "application/x-sh"}));

// The text to sniff, and whether the html row should be the one that decides.
struct Markup {
  std::string_view text;
  bool html;

  friend void PrintTo(const Markup& m, std::ostream* os) { *os << '"' << m.text << '"'; }
};

class HtmlRow : public ::testing::TestWithParam<Markup> {};

// The cases show the rules for the html row. Only space, tab, CR, LF and form feed may come before
// a marker; a byte order mark or a vertical tab stops the match. Markers match regardless of case.
// After a marker there must be a space or '>', so a further letter, a newline, or the end of the
// input rejects it. Inside the doctype, only a space may separate its two words.
TEST_P(HtmlRow, MarkerNeedsSpaceOrCloseAfterIt) {
  const auto row = sniff_content(bytes_of(GetParam().text));
  // A match by any other row counts as false, because only the html row is being tested.
  EXPECT_EQ(row.has_value() && row->extension == "html", GetParam().html) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Markers, HtmlRow,
    ::testing::Values(Markup{"<!DOCTYPE html>", true}, Markup{"<!doctype HTML>", true},
                      Markup{"<!DocType Html >", true}, Markup{" \t\r\n\f<!DOCTYPE html>", true},
                      Markup{"<html>", true}, Markup{"<HTML lang=en>", true},
                      Markup{"<head>", true}, Markup{"<script>", true}, Markup{"<iframe ", true},
                      Markup{"<h1>", true}, Markup{"<div>", true}, Markup{"<font>", true},
                      Markup{"<table>", true}, Markup{"<a href>", true}, Markup{"<style>", true},
                      Markup{"<title>", true}, Markup{"<b>", true}, Markup{"<body>", true},
                      Markup{"<br>", true}, Markup{"<p>", true}, Markup{"<!-- x -->", true},
                      Markup{"<!-->", true},
                      // Another letter after the marker, the marker at the very end, or a
                      // byte other than white space before it.
                      Markup{"<htmlx>", false}, Markup{"<abbr>", false}, Markup{"<html", false},
                      Markup{"<p", false}, Markup{"<!--", false},
                      Markup{"\xEF\xBB\xBF<!DOCTYPE html>", false}, Markup{"\v<html>", false},
                      Markup{"x<html>", false}, Markup{"<!DOCTYPE\thtml>", false},
                      Markup{"<html\n", false}, Markup{"", false}, Markup{"   ", false}));

}  // namespace
}  // namespace ostrel::assets
