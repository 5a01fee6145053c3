/*
 * Picks a MIME type for a file from its bytes and its path. sniff_content tries the rows of a
 * table in order, and the first row that accepts wins; each row holds a MIME text, an extension, a
 * test function and a kind. The tests are built from bounds-checked prefix matches (has, contains)
 * and a few helpers for zip, ISO media, RIFF, EBML and compound files. guess_mime_type falls back
 * to a fixed extension table, defaulting to "text/html", when no row accepts or the path ends in
 * ".svg". sniff_settled tells whether a decoded prefix is long enough that later bytes can no
 * longer change that guess; all tables are constant, so calls share no changing state.
 */
#include "assets/content_type.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace ostrel::assets {
namespace {

using Span = std::span<const std::uint8_t>;

// True when `bytes` holds `magic` at `offset`. A test never reads past the end:
// too few bytes is a rejection.
bool has(Span bytes, std::size_t offset, std::initializer_list<std::uint8_t> magic) {
  // The size test comes first so that `bytes.size() - offset` cannot wrap. With 3 bytes and offset
  // 4 the first test rejects, where the subtraction alone would give a huge unsigned value and let
  // the comparison read past the end.
  if (bytes.size() < offset || bytes.size() - offset < magic.size()) return false;
  // The magic is given as integers, so it may hold NUL and bytes above 0x7F; it is compared byte
  // for byte starting at `offset`.
  return std::equal(magic.begin(), magic.end(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Follows the same bounds rule for text magics. Each char is cast to uint8_t before comparing, so
// a char that is negative when signed still compares by its byte value.
bool has(Span bytes, std::size_t offset, std::string_view magic) {
  if (bytes.size() < offset || bytes.size() - offset < magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// True when any one of `magics` sits at `offset`; an empty list gives false.
bool has_any(Span bytes, std::size_t offset, std::initializer_list<std::string_view> magics) {
  return std::any_of(magics.begin(), magics.end(),
                     [&](std::string_view m) { return has(bytes, offset, m); });
}

// Only the first `limit` bytes are searched (all of them when the span is shorter), and the needle
// must fit wholly inside that window. With limit 64, a doctype that starts at byte 60 and runs
// past byte 64 is not found.
bool contains(Span bytes, std::size_t limit, std::string_view needle) {
  const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(limit, bytes.size()));
  return std::search(bytes.begin(), end, needle.begin(), needle.end(), [](std::uint8_t b, char n) {
           return b == static_cast<std::uint8_t>(n);
         }) != end;
}

// Reads a little-endian 32-bit value with no bounds check, so the caller must make sure that
// offset + 4 <= size. The bytes 01 02 00 00 give 0x201 = 513.
std::uint32_t le32(Span bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// --- container formats shared by several rows --------------------------------

bool is_zip_local(Span b) { return has(b, 0, {0x50, 0x4B, 0x03, 0x04}); }

// Zip files whose first member is an uncompressed "mimetype" naming the type
// (EPUB, OpenDocument, OpenRaster).
bool zip_mimetype(Span b, std::string_view mime) {
  // A zip local header is 30 bytes long, so the first member's name starts at 30. The MIME text is
  // looked for at 38, straight after the 8-byte name, so it matches only when that header has no
  // extra field and the member is stored uncompressed.
  return is_zip_local(b) && has(b, 30, "mimetype") && has(b, 38, mime);
}

// Office Open XML: a zip whose member names begin with the part folder.
bool ooxml(Span b, std::string_view folder) {
  // The first member's name must be one of the usual package parts or the folder itself. The
  // folder name must also appear within the first 8192 bytes, so a package whose "word/" first
  // shows up later is not taken as docx.
  return is_zip_local(b) &&
         (has(b, 30, "[Content_Types].xml") || has(b, 30, "_rels/") || has(b, 30, "docProps/") ||
          has(b, 30, folder)) &&
         contains(b, 8192, folder);
}

// ISO base media files: "ftyp" at 4 and the major brand at 8.
bool ftyp_brand(Span b, std::initializer_list<std::string_view> brands) {
  // Only the major brand is checked; the 4 bytes before "ftyp", which hold the box size, are not.
  return has(b, 4, "ftyp") && has_any(b, 8, brands);
}

// The form type sits at 8, after the 4-byte chunk size at 4.
bool riff(Span b, std::string_view form) { return has(b, 0, "RIFF") && has(b, 8, form); }

bool ebml_doctype(Span b, std::string_view doctype) {
  // The doctype is searched for anywhere in the first 64 bytes rather than parsed from the header,
  // so each of the webm and matroska rows accepts any EBML header that mentions its name early.
  return has(b, 0, {0x1A, 0x45, 0xDF, 0xA3}) && contains(b, 64, doctype);
}

// Compound File Binary (OLE2) documents, told apart by the class id of their
// root directory entry.
bool cfb_class(Span b, std::initializer_list<std::array<std::uint8_t, 16>> classes) {
  // 0x34 bytes is the least that lets le32 read the four bytes at 0x30 below.
  if (!has(b, 0, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}) || b.size() < 0x34) return false;
  // This is a 16-bit little-endian shift. Only 9 and 12 are accepted, which give sectors of 1 << 9
  // = 512 or 1 << 12 = 4096 bytes.
  const unsigned shift = static_cast<unsigned>(b[0x1E]) | static_cast<unsigned>(b[0x1F]) << 8;
  if (shift != 9 && shift != 12) return false;
  // Sector numbers count from the end of the first sector, hence the +1. A directory sector number
  // of 1 with shift 9 gives (1 + 1) << 9 = 1024, and the class id is read at 1024 + 0x50 = 1104,
  // so the file must hold at least 1120 bytes. 64-bit arithmetic keeps a large sector number from
  // wrapping before the size check.
  const std::uint64_t directory = (static_cast<std::uint64_t>(le32(b, 0x30)) + 1) << shift;
  const std::uint64_t clsid = directory + 0x50;
  if (clsid + 16 > b.size()) return false;
  return std::any_of(classes.begin(), classes.end(), [&](const std::array<std::uint8_t, 16>& c) {
    // The 16 stored bytes are compared with each candidate in turn; any match accepts.
    return std::equal(c.begin(), c.end(), b.begin() + static_cast<std::ptrdiff_t>(clsid));
  });
}

// {000209xx-0000-0000-C000-000000000046} as stored (little-endian fields).
constexpr std::array<std::uint8_t, 16> ole_class(std::uint8_t lo, std::uint8_t hi) {
  // The first two bytes are the low and high byte of the varying first field. ole_class(0x06,
  // 0x09) stores 06 09 02 00, the little-endian form of 00020906.
  return {lo,   hi,   0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
}
constexpr auto kWordClass = ole_class(0x06, 0x09);    // 00020906
constexpr auto kExcelClass = ole_class(0x20, 0x08);   // 00020820
constexpr auto kExcel5Class = ole_class(0x10, 0x08);  // 00020810
constexpr std::array<std::uint8_t, 16> kPowerPointClass = {
    0x10, 0x8D, 0x81, 0x64, 0x9B, 0x4F, 0xCF, 0x11, 0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8};
constexpr std::array<std::uint8_t, 16> kInstallerClass = {
    0x84, 0x10, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// --- the HTML row -------------------------------------------------------------

bool is_html(Span b) {
  // The markers are written in upper case because the comparison below upper-cases only the file's
  // bytes. "<B" does not hide "<BODY": for "<BODY>" the byte after "<B" is 'O', so "<B" rejects
  // and "<BODY" is still tried.
  static constexpr std::array<std::string_view, 17> kMarkers = {"<!DOCTYPE HTML",
                                                                "<HTML",
                                                                "<HEAD",
                                                                "<SCRIPT",
                                                                "<IFRAME",
                                                                "<H1",
                                                                "<DIV",
                                                                "<FONT",
                                                                "<TABLE",
                                                                "<A",
                                                                "<STYLE",
                                                                "<TITLE",
                                                                "<B",
                                                                "<BODY",
                                                                "<BR",
                                                                "<P",
                                                                "<!--"};
  // Tab, line feed, form feed, carriage return and space are skipped with no limit, so 20000
  // spaces followed by "<html>" still count as HTML.
  std::size_t i = 0;
  while (i < b.size() &&
         (b[i] == '\t' || b[i] == '\n' || b[i] == '\f' || b[i] == '\r' || b[i] == ' ')) {
    ++i;
  }
  const Span rest = b.subspan(i);
  for (std::string_view marker : kMarkers) {
    // The marker needs one more byte after it: a space or ">".
    if (rest.size() <= marker.size()) continue;
    const bool same =
        std::equal(marker.begin(), marker.end(), rest.begin(), [](char m, std::uint8_t c) {
          // Only ASCII a to z are folded; bytes above 0x7F are compared unchanged.
          const auto upper = (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
          return static_cast<std::uint8_t>(m) == upper;
        });
    // This index is in range because a rest no longer than the marker was skipped above.
    const std::uint8_t next = rest[marker.size()];
    // "<Html>" matches "<HTML". "<br/>" fails because '/' follows "<BR", and "<abbr>" fails "<A"
    // because 'b' follows.
    if (same && (next == ' ' || next == '>')) return true;
  }
  return false;
}

using K = SignatureKind;

// clang-format off
constexpr ContentSignature kSignatures[] = {
    // application
    {"application/wasm", "wasm", [](Span b) { return has(b, 0, {0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00}); }, K::application},
    {"application/x-executable", "elf", [](Span b) { return has(b, 0, {0x7F, 'E', 'L', 'F'}); }, K::application},
    {"application/vnd.microsoft.portable-executable", "exe", [](Span b) { return has(b, 0, "MZ"); }, K::application},
    {"application/vnd.microsoft.portable-executable", "dll", [](Span b) { return has(b, 0, "MZ"); }, K::application},
    {"application/java", "class", [](Span b) { return has(b, 0, {0xCA, 0xFE, 0xBA, 0xBE}); }, K::application},
    {"application/x-llvm", "bc", [](Span b) { return has(b, 0, {'B', 'C', 0xC0, 0xDE}); }, K::application},
    {"application/x-mach-binary", "mach", [](Span b) {
       return has(b, 0, {0xFE, 0xED, 0xFA, 0xCE}) || has(b, 0, {0xFE, 0xED, 0xFA, 0xCF}) ||
              has(b, 0, {0xCE, 0xFA, 0xED, 0xFE}) || has(b, 0, {0xCF, 0xFA, 0xED, 0xFE}) ||
              has(b, 0, {0xCA, 0xFE, 0xBA, 0xBE});
     }, K::application},
    {"application/vnd.android.dex", "dex", [](Span b) {
       // has only guarantees 4 bytes, so size >= 8 is checked before bytes 4 to 7 are read: all_of
       // covers indexes 4, 5 and 6, which must be ASCII digits, and byte 7 must be zero.
       return has(b, 0, "dex\n") && b.size() >= 8 && std::all_of(b.begin() + 4, b.begin() + 7, [](std::uint8_t c) { return c >= '0' && c <= '9'; }) && b[7] == 0;
     }, K::application},
    {"application/vnd.android.dey", "dey", [](Span b) {
       return has(b, 0, "dey\n") && b.size() >= 8 && std::all_of(b.begin() + 4, b.begin() + 7, [](std::uint8_t c) { return c >= '0' && c <= '9'; }) && b[7] == 0;
     }, K::application},
    {"application/x-x509-ca-cert", "der", [](Span b) { return has(b, 0, {0x30, 0x82}); }, K::application},
    {"application/x-executable", "obj", [](Span b) {
       // A COFF object file: machine type i386, x86-64 or ARM64, then a full header.
       return b.size() >= 20 && (has(b, 0, {0x4C, 0x01}) || has(b, 0, {0x64, 0x86}) || has(b, 0, {0x64, 0xAA}));
     }, K::application},
    {"application/x-x509-ca-cert", "pem", [](Span b) { return has(b, 0, "-----BEGIN "); }, K::application},
    // book
    {"application/epub+zip", "epub", [](Span b) { return zip_mimetype(b, "application/epub+zip"); }, K::book},
    {"application/x-mobipocket-ebook", "mobi", [](Span b) { return has(b, 60, "BOOKMOBI"); }, K::book},
    // image
    {"image/jpeg", "jpg", [](Span b) { return has(b, 0, {0xFF, 0xD8, 0xFF}); }, K::image},
    {"image/jp2", "jp2", [](Span b) { return has(b, 0, {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}); }, K::image},
    {"image/png", "png", [](Span b) { return has(b, 0, {0x89, 0x50, 0x4E, 0x47}); }, K::image},
    {"image/gif", "gif", [](Span b) { return has(b, 0, "GIF8"); }, K::image},
    {"image/webp", "webp", [](Span b) { return riff(b, "WEBP"); }, K::image},
    {"image/x-canon-cr2", "cr2", [](Span b) {
       // This needs a TIFF header in either byte order with "CR" at 8. The row comes before the
       // tif row, which accepts the same headers, so such a file gets image/x-canon-cr2 rather
       // than image/tiff.
       return (has(b, 0, {'I', 'I', 0x2A, 0x00}) || has(b, 0, {'M', 'M', 0x00, 0x2A})) && has(b, 8, "CR");
     }, K::image},
    {"image/tiff", "tif", [](Span b) { return has(b, 0, {'I', 'I', 0x2A, 0x00}) || has(b, 0, {'M', 'M', 0x00, 0x2A}); }, K::image},
    {"image/bmp", "bmp", [](Span b) { return has(b, 0, "BM"); }, K::image},
    {"image/vnd.ms-photo", "jxr", [](Span b) { return has(b, 0, {'I', 'I', 0xBC}); }, K::image},
    {"image/vnd.adobe.photoshop", "psd", [](Span b) { return has(b, 0, "8BPS"); }, K::image},
    {"image/vnd.microsoft.icon", "ico", [](Span b) { return has(b, 0, {0x00, 0x00, 0x01, 0x00}); }, K::image},
    {"image/heif", "heif", [](Span b) { return ftyp_brand(b, {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"}); }, K::image},
    {"image/avif", "avif", [](Span b) { return ftyp_brand(b, {"avif", "avis"}); }, K::image},
    {"image/jxl", "jxl", [](Span b) {
       return has(b, 0, {0xFF, 0x0A}) || has(b, 0, {0x00, 0x00, 0x00, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A});
     }, K::image},
    {"image/openraster", "ora", [](Span b) { return zip_mimetype(b, "image/openraster"); }, K::image},
    {"image/vnd.djvu", "djvu", [](Span b) { return has(b, 0, "AT&TFORM") && has(b, 12, "DJV"); }, K::image},
    // video
    {"video/mp4", "mp4", [](Span b) {
       // Only the major brand at 8 is compared; compatible brands later in the ftyp box are not
       // read.
       return ftyp_brand(b, {"avc1", "dash", "iso2", "iso3", "iso4", "iso5", "iso6", "isom", "mmp4", "mp41", "mp42",
                             "mp4v", "mp71", "MSNV", "NDAS", "NDSC", "NDSH", "NDSM", "NDSP", "NDSS", "NDXC", "NDXH",
                             "NDXM", "NDXP", "NDXS", "F4V ", "F4P "});
     }, K::video},
    {"video/x-m4v", "m4v", [](Span b) { return ftyp_brand(b, {"M4V ", "M4VH", "M4VP"}); }, K::video},
    {"video/x-matroska", "mkv", [](Span b) { return ebml_doctype(b, "matroska"); }, K::video},
    {"video/webm", "webm", [](Span b) { return ebml_doctype(b, "webm"); }, K::video},
    {"video/quicktime", "mov", [](Span b) {
       // A file without an ftyp box is also taken as QuickTime when one of the listed box types
       // sits at 4, after its 4-byte size.
       return ftyp_brand(b, {"qt  "}) || has_any(b, 4, {"moov", "mdat", "wide", "free", "skip", "pnot"});
     }, K::video},
    {"video/x-msvideo", "avi", [](Span b) { return riff(b, "AVI "); }, K::video},
    {"video/x-ms-wmv", "wmv", [](Span b) { return has(b, 0, {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9}); }, K::video},
    {"video/mpeg", "mpg", [](Span b) { return has(b, 0, {0x00, 0x00, 0x01, 0xBA}) || has(b, 0, {0x00, 0x00, 0x01, 0xB3}); }, K::video},
    {"video/x-flv", "flv", [](Span b) { return has(b, 0, {'F', 'L', 'V', 0x01}); }, K::video},
    // audio
    {"audio/midi", "midi", [](Span b) { return has(b, 0, "MThd"); }, K::audio},
    {"audio/mpeg", "mp3", [](Span b) {
       // Accepts an "ID3" tag at the start, or one of four two-byte frame-header starts.
       return has(b, 0, "ID3") || has(b, 0, {0xFF, 0xFB}) || has(b, 0, {0xFF, 0xF3}) || has(b, 0, {0xFF, 0xF2}) || has(b, 0, {0xFF, 0xE3});
     }, K::audio},
    {"audio/mp4", "m4a", [](Span b) { return ftyp_brand(b, {"M4A ", "M4B "}); }, K::audio},
    {"audio/opus", "opus", [](Span b) { return has(b, 0, "OggS") && has(b, 28, "OpusHead"); }, K::audio},
    {"audio/ogg", "ogg", [](Span b) { return has(b, 0, "OggS"); }, K::audio},
    {"audio/x-flac", "flac", [](Span b) { return has(b, 0, "fLaC"); }, K::audio},
    {"audio/x-wav", "wav", [](Span b) { return riff(b, "WAVE"); }, K::audio},
    {"audio/amr", "amr", [](Span b) { return has(b, 0, "#!AMR"); }, K::audio},
    {"audio/aac", "aac", [](Span b) { return has(b, 0, {0xFF, 0xF1}) || has(b, 0, {0xFF, 0xF9}); }, K::audio},
    {"audio/x-aiff", "aiff", [](Span b) { return has(b, 0, "FORM") && (has(b, 8, "AIFF") || has(b, 8, "AIFC")); }, K::audio},
    {"audio/x-dsf", "dsf", [](Span b) { return has(b, 0, "DSD "); }, K::audio},
    {"audio/x-ape", "ape", [](Span b) { return has(b, 0, "MAC "); }, K::audio},
    // font
    {"application/font-woff", "woff", [](Span b) { return has(b, 0, "wOFF"); }, K::font},
    {"application/font-woff", "woff2", [](Span b) { return has(b, 0, "wOF2"); }, K::font},
    {"application/font-sfnt", "ttf", [](Span b) { return has(b, 0, {0x00, 0x01, 0x00, 0x00, 0x00}); }, K::font},
    {"application/font-sfnt", "otf", [](Span b) { return has(b, 0, {'O', 'T', 'T', 'O', 0x00}); }, K::font},
    // document
    {"application/msword", "doc", [](Span b) { return cfb_class(b, {kWordClass}); }, K::document},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx", [](Span b) { return ooxml(b, "word/"); }, K::document},
    {"application/vnd.ms-excel", "xls", [](Span b) { return cfb_class(b, {kExcelClass, kExcel5Class}); }, K::document},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx", [](Span b) { return ooxml(b, "xl/"); }, K::document},
    {"application/vnd.ms-powerpoint", "ppt", [](Span b) { return cfb_class(b, {kPowerPointClass}); }, K::document},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx", [](Span b) { return ooxml(b, "ppt/"); }, K::document},
    {"application/vnd.oasis.opendocument.text", "odt", [](Span b) { return zip_mimetype(b, "application/vnd.oasis.opendocument.text"); }, K::document},
    {"application/vnd.oasis.opendocument.spreadsheet", "ods", [](Span b) { return zip_mimetype(b, "application/vnd.oasis.opendocument.spreadsheet"); }, K::document},
    {"application/vnd.oasis.opendocument.presentation", "odp", [](Span b) { return zip_mimetype(b, "application/vnd.oasis.opendocument.presentation"); }, K::document},
    // archive
    {"application/epub+zip", "epub", [](Span b) { return zip_mimetype(b, "application/epub+zip"); }, K::archive},
    {"application/zip", "zip", [](Span b) {
       // The zip-based rows above (epub, Office Open XML, OpenDocument, OpenRaster) are tried
       // first. This row takes any remaining file that begins with one of three zip record
       // signatures.
       return has(b, 0, {0x50, 0x4B, 0x03, 0x04}) || has(b, 0, {0x50, 0x4B, 0x05, 0x06}) || has(b, 0, {0x50, 0x4B, 0x07, 0x08});
     }, K::archive},
    {"application/x-tar", "tar", [](Span b) { return has(b, 257, "ustar"); }, K::archive},
    {"application/x-par2", "par2", [](Span b) { return has(b, 0, {'P', 'A', 'R', '2', 0x00, 'P', 'K', 'T'}); }, K::archive},
    {"application/vnd.rar", "rar", [](Span b) {
       return has(b, 0, {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00}) || has(b, 0, {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00});
     }, K::archive},
    {"application/gzip", "gz", [](Span b) { return has(b, 0, {0x1F, 0x8B, 0x08}); }, K::archive},
    {"application/x-bzip2", "bz2", [](Span b) { return has(b, 0, "BZh"); }, K::archive},
    {"application/vnd.bzip3", "bz3", [](Span b) { return has(b, 0, "BZ3v1"); }, K::archive},
    {"application/x-7z-compressed", "7z", [](Span b) { return has(b, 0, {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C}); }, K::archive},
    {"application/x-xz", "xz", [](Span b) { return has(b, 0, {0xFD, '7', 'z', 'X', 'Z', 0x00}); }, K::archive},
    {"application/pdf", "pdf", [](Span b) { return has(b, 0, "%PDF-"); }, K::archive},
    {"application/x-shockwave-flash", "swf", [](Span b) { return has_any(b, 0, {"FWS", "CWS", "ZWS"}); }, K::archive},
    {"application/rtf", "rtf", [](Span b) { return has(b, 0, "{\\rtf"); }, K::archive},
    {"application/vnd.ms-fontobject", "eot", [](Span b) {
       // Requires "LP" at 34 and one of three 4-byte values at 8; the file needs at least 36
       // bytes.
       return has(b, 34, "LP") && (has(b, 8, {0x00, 0x00, 0x01, 0x00}) || has(b, 8, {0x01, 0x00, 0x02, 0x00}) ||
                                   has(b, 8, {0x02, 0x00, 0x02, 0x00}));
     }, K::archive},
    {"application/postscript", "ps", [](Span b) { return has(b, 0, "%!"); }, K::archive},
    {"application/vnd.sqlite3", "sqlite", [](Span b) { return has(b, 0, std::string_view("SQLite format 3\0", 16)); }, K::archive},
    {"application/x-nintendo-nes-rom", "nes", [](Span b) { return has(b, 0, {'N', 'E', 'S', 0x1A}); }, K::archive},
    {"application/x-google-chrome-extension", "crx", [](Span b) { return has(b, 0, "Cr24"); }, K::archive},
    {"application/vnd.ms-cab-compressed", "cab", [](Span b) { return has_any(b, 0, {"MSCF", "ISc("}); }, K::archive},
    {"application/vnd.debian.binary-package", "deb", [](Span b) { return has(b, 0, "!<arch>\ndebian-binary"); }, K::archive},
    {"application/x-unix-archive", "ar", [](Span b) { return has(b, 0, "!<arch>\n"); }, K::archive},
    {"application/x-compress", "Z", [](Span b) { return has(b, 0, {0x1F, 0xA0}) || has(b, 0, {0x1F, 0x9D}); }, K::archive},
    {"application/x-lzip", "lz", [](Span b) { return has(b, 0, "LZIP"); }, K::archive},
    {"application/x-rpm", "rpm", [](Span b) { return has(b, 0, {0xED, 0xAB, 0xEE, 0xDB}); }, K::archive},
    {"application/dicom", "dcm", [](Span b) { return has(b, 128, "DICM"); }, K::archive},
    {"application/zstd", "zst", [](Span b) { return has(b, 0, {0x28, 0xB5, 0x2F, 0xFD}); }, K::archive},
    {"application/x-lz4", "lz4", [](Span b) { return has(b, 0, {0x04, 0x22, 0x4D, 0x18}); }, K::archive},
    {"application/x-ole-storage", "msi", [](Span b) { return cfb_class(b, {kInstallerClass}); }, K::archive},
    {"application/x-cpio", "cpio", [](Span b) {
       // Accepts three ASCII header magics, or a two-byte binary magic in either byte order.
       return has_any(b, 0, {"070707", "070701", "070702"}) || has(b, 0, {0xC7, 0x71}) || has(b, 0, {0x71, 0xC7});
     }, K::archive},
    // text
    {"text/html", "html", is_html, K::text},
    {"text/xml", "xml", [](Span b) { return has(b, 0, "<?xml "); }, K::text},
    {"application/x-sh", "sh", [](Span b) { return has(b, 0, "#!/"); }, K::text},
};
// clang-format on

static_assert(std::size(kSignatures) == 96);

// The extension is compared exactly, including case.
struct ExtensionRow {
  std::string_view extension;
  std::string_view mime;
};

// The table is searched in order with no duplicates. "app.JS" yields "JS", which is not listed, so
// it falls through to "text/html".
constexpr ExtensionRow kExtensions[] = {
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
};

}  // namespace

// Returns the constant table itself, in the order rows are tried; the span stays valid for the
// whole run.
std::span<const ContentSignature> content_signatures() { return kSignatures; }

std::optional<ContentSignature> sniff_content(std::span<const std::uint8_t> bytes) {
  // The first accepting row wins, so table order settles overlaps: opus comes before ogg, deb
  // before ar, and the zip-based formats before zip.
  for (const ContentSignature& row : kSignatures) {
    // The returned copy holds views of string literals and a function pointer, so it stays valid
    // after the call.
    if (row.matches(bytes)) return row;
  }
  return std::nullopt;
}

std::string_view mime_for_extension(std::string_view path) {
  // rfind takes the last dot, so "/a/b.tar.gz" gives "gz" and "/a.b/c" gives "b/c", which matches
  // nothing. "/index", with no dot, is compared whole.
  const std::size_t dot = path.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const ExtensionRow& row : kExtensions) {
    if (row.extension == extension) return row.mime;
  }
  // This default applies to every unknown extension and to paths without a dot.
  return "text/html";
}

std::string_view guess_mime_type(std::span<const std::uint8_t> bytes, std::string_view path) {
  // An SVG that begins "<?xml " would otherwise get text/xml from the xml row. Skipping the
  // sniffer lets the extension table give "image/svg+xml".
  if (!path.ends_with(".svg")) {
    // A sniffed type beats the extension: a ".txt" path whose bytes start with "%PDF-" gets
    // "application/pdf".
    if (auto sniffed = sniff_content(bytes); sniffed && sniffed->mime != "text/plain") {
      return sniffed->mime;
    }
  }
  // Reached when no row matched, or when the path ends in ".svg".
  return mime_for_extension(path);
}

bool sniff_settled(std::span<const std::uint8_t> prefix) {
  // Fewer than kSniffWindow bytes always gives false, even when the prefix is the whole file.
  if (prefix.size() < kSniffWindow) return false;
  // Finds where the leading white space ends, using the same set of bytes that is_html skips.
  const auto text = std::find_if(prefix.begin(), prefix.end(), [](std::uint8_t c) {
    return !(c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ');
  });
  // The longest HTML marker and the byte after it.
  if (prefix.end() - text < 64) return false;
  // For example, with 16384 bytes whose first non-blank byte is at 16350, only 34 bytes remain, so
  // the test above gives false and more HTML text could still follow. Compound documents are
  // refused because cfb_class reads the class id at an offset taken from the header, which may lie
  // past the prefix.
  return !has(prefix, 0, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1});
}

}  // namespace ostrel::assets
