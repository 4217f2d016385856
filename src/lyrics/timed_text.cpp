/*
 * Turns LRC and SRT text into a LyricsSheet. Both parsers cut the text into lines, read times with
 * parse_timestamp and sort the timed lines before filling the sheet. parse_lrc first searches the
 * whole text for an offset, then peels time tags off the front of each line; parse_srt goes block
 * by block and takes at most one start time from each. Cut lines are views, so the text behind
 * them must outlive their use.
 */
#include "lyrics/timed_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "tags/files/text.h"

namespace nuvra::lyrics {

namespace {

// Cut at every LF, a CR right before it going with it; a text ending in LF has no empty last line.
std::vector<std::string_view> split_lines(std::string_view text, std::size_t limit) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size() && lines.size() < limit) {
    std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::size_t stop = end;
    // Only a CR followed by LF goes: "a\r\nb\r" gives "a" and "b\r". The test against start keeps
    // an empty line from looking at the byte before it.
    if (lf != std::string_view::npos && stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

// The standard notation of a double, with an optional "+", or inf / infinity / nan in any case;
// no surrounding white space.
std::optional<double> read_number(std::string_view s) {
  // from_chars refuses a leading plus, so it is taken off here; a second sign is refused because
  // "+-5" would otherwise read as -5.
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) return std::nullopt;
  }
  if (s.empty() || s.find('(') != std::string_view::npos) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The number must use up the whole text, so "12x" fails, as does a value too large for a double.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Inline word times ("<00:05.10>") are removed; every other span stays as it is.
std::string drop_inline_times(std::string_view rest) {
  std::string out;
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t open = rest.find('<', i);
    if (open == std::string_view::npos) break;
    std::size_t close = rest.find('>', open + 1);
    if (close == std::string_view::npos) break;
    out.append(rest.substr(i, open - i));
    std::string_view inside = rest.substr(open + 1, close - open - 1);
    // In "a <00:05>b <i>c" the first span reads as a time and vanishes; the second does not and is
    // copied with its brackets, giving "a b <i>c".
    if (!parse_timestamp(inside)) out.append(rest.substr(open, close - open + 1));
    i = close + 1;
  }
  out.append(rest.substr(std::min(i, rest.size())));
  return out;
}

constexpr std::string_view kMetadataTags[] = {"[ar:", "[al:", "[ti:", "[au:", "[by:",
                                              "[re:", "[ve:", "[length:", "[offset:"};

bool is_metadata(std::string_view trimmed) {
  const std::string lower = ascii_lower(trimmed);
  return std::any_of(std::begin(kMetadataTags), std::end(kMetadataTags),
                     [&](std::string_view tag) { return lower.starts_with(tag); });
}

// The first usable "[offset:±ms]" line, in seconds.
double lrc_offset(const std::vector<std::string_view>& lines) {
  for (std::string_view raw : lines) {
    const std::string line = trim_unicode(raw);
    // Eight characters of tag and one bracket make nine; on a shorter line size() - 9 would wrap.
    // "[offset:-500]" has 13, so four characters are read, giving -0.5 seconds.
    if (line.size() < 9 || !line.starts_with("[offset:") || !line.ends_with("]")) continue;
    auto value = read_number(trim_unicode(std::string_view(line).substr(8, line.size() - 9)));
    if (value && std::isfinite(*value)) return *value / 1000.0;
  }
  return 0;
}

// Each line must carry a time, since the comparison dereferences it unchecked.
void sort_by_time(std::vector<LyricLine>& lines) {
  // No time here is NaN (infinite ones are), so this is a total order; equal times keep their order.
  std::stable_sort(lines.begin(), lines.end(), [](const LyricLine& a, const LyricLine& b) { return *a.at < *b.at; });
}

}  // namespace

std::optional<double> parse_timestamp(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
  double hours = 0;
  if (parts.size() == 3) {
    auto h = read_number(parts[0]);
    if (!h) return std::nullopt;
    hours = *h;
  }
  auto minutes = read_number(parts[parts.size() - 2]);
  std::string secs(parts.back());
  // Only the seconds may use a comma: "00:01:02,5" becomes 0 * 3600 + 1 * 60 + 2.5 = 62.5.
  std::replace(secs.begin(), secs.end(), ',', '.');
  auto seconds = read_number(secs);
  if (!minutes || !seconds) return std::nullopt;
  // Written as negated comparisons so that NaN, for which >= and < are both false, is refused too.
  if (!(*minutes >= 0) || !(*seconds >= 0 && *seconds < 60)) return std::nullopt;
  const double total = (hours * 3600 + *minutes * 60) + *seconds;
  // An infinite time is a time (its line is shown last, without a time); NaN has no place in order.
  if (std::isnan(total)) return std::nullopt;
  return total;
}

std::optional<LyricsSheet> parse_lrc(std::string_view text, const std::string& source, const std::string& track_key,
                                     const std::string& artist, const std::string& title) {
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The offset is looked for before any line is read and beyond the line limit, since it shifts
  // every time wherever its tag stands.
  const double offset = lrc_offset(split_lines(text, SIZE_MAX));
  std::vector<LyricLine> timed, plain;
  for (std::string_view raw : split_lines(text, kMaxLyricLines)) {
    const std::string line = trim_unicode(raw);
    std::string_view rest = line;
    std::vector<double> times;
    // Each leading time tag repeats the same words at another moment. With an offset of -0.5,
    // "[00:12][01:15.50]La" gives 11.5 and 75; a bracket that is no time, such as "[Chorus]",
    // stops the loop and stays in the words.
    while (rest.starts_with("[")) {
      std::size_t close = rest.find(']');
      if (close == std::string_view::npos) break;
      auto at = parse_timestamp(rest.substr(1, close - 1));
      if (!at) break;
      double t = *at + offset;
      if (std::isnan(t)) t = 0;
      times.push_back(std::max(t, 0.0));
      rest = trim_unicode_start(rest.substr(close + 1));
    }
    std::string words = trim_unicode(drop_inline_times(rest));
    // Timed lines are kept even without words; untimed ones need words and must not be a header
    // such as "[ar:...]".
    if (!times.empty()) {
      for (double t : times) timed.push_back({t, words});
    } else if (!words.empty() && !is_metadata(line)) {
      plain.push_back({std::nullopt, std::move(words)});
    }
  }
  LyricsSheet sheet;
  // One timed line is enough to drop all plain ones.
  if (!timed.empty()) {
    sort_by_time(timed);
    // Repeated tags can yield more timed lines than text lines; cutting after the sort drops the
    // latest ones.
    if (timed.size() > kMaxLyricLines) timed.resize(kMaxLyricLines);
    sheet.lines = std::move(timed);
    sheet.synced = true;
  } else {
    sheet.lines = std::move(plain);
  }
  if (sheet.lines.empty()) return std::nullopt;
  sheet.track_key = track_key;
  sheet.artist = artist;
  sheet.title = title;
  sheet.source = source;
  sheet.status = "ok";
  return sheet;
}

std::optional<LyricsSheet> parse_srt(std::string_view input, const std::string& track_key, const std::string& artist,
                                     const std::string& title) {
  // Blocks are separated by two LFs in a row, so CRLF must become LF first or the search below
  // would miss the gap.
  std::string text;
  text.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i)
    if (!(input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n')) text.push_back(input[i]);

  std::vector<LyricLine> cues;
  std::size_t start = 0, blocks = 0;
  while (start <= text.size() && blocks < kMaxLyricLines) {
    std::size_t sep = text.find("\n\n", start);
    std::string_view block = std::string_view(text).substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    ++blocks;
    std::vector<std::string> lines;
    for (std::string_view l : split_lines(block, SIZE_MAX)) {
      std::string t = trim_unicode(l);
      if (!t.empty()) lines.push_back(std::move(t));
    }
    // The counter above the time is optional: a first line with the arrow is the time, otherwise
    // the second is tried. An empty block gives 1, which the next test refuses.
    std::size_t time_line = !lines.empty() && lines[0].find("-->") != std::string::npos ? 0 : 1;
    if (time_line < lines.size()) {
      const std::string& tl = lines[time_line];
      // Only the start is read: "00:01:02,500 --> 00:01:04,000" gives 62.5.
      auto at = parse_timestamp(trim_unicode(std::string_view(tl).substr(0, tl.find("-->"))));
      std::string words;
      for (std::size_t i = time_line + 1; i < lines.size(); ++i) words += (words.empty() ? "" : " ") + lines[i];
      if (at && !words.empty()) cues.push_back({*at, std::move(words)});
    }
    if (sep == std::string::npos) break;
    start = sep + 2;
  }
  if (cues.empty()) return std::nullopt;
  sort_by_time(cues);
  LyricsSheet sheet;
  sheet.track_key = track_key;
  sheet.artist = artist;
  sheet.title = title;
  sheet.lines = std::move(cues);
  sheet.synced = true;
  sheet.source = "file";
  sheet.status = "ok";
  return sheet;
}

}  // namespace nuvra::lyrics
