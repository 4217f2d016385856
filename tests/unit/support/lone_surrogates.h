#pragma once
// Texts of JSON replies that escape a lone surrogate half, valid JSON all the same: each with the
// text it reads as, U+FFFD in place of every lone half. Every reader of outside JSON takes the
// same table, so one odd name never costs a whole reply.
#include <string>
#include <vector>

namespace nuvra::testing {

struct LoneSurrogate {
  const char* what;
  std::string escaped;  // as it stands inside the JSON string
  std::string read;     // the UTF-8 text it reads as
};

inline const std::string kReplacement = "\xEF\xBF\xBD";

inline std::vector<LoneSurrogate> lone_surrogates() {
  const std::string r = kReplacement;
  return {
      {"a lone high half", R"(Z\ud800Z)", "Z" + r + "Z"},
      {"a lone low half", R"(Z\udc00Z)", "Z" + r + "Z"},
      {"a high half at the end", R"(Z\uDBFF)", "Z" + r},
      {"two high halves", R"(\ud800\ud800)", r + r},
      {"a high half before a letter's escape", R"(\ud800\u0041)", r + "A"},
      {"a low half before a pair", R"(\udfff\ud800\udc00)", r + "\xF0\x90\x80\x80"},
      {"a pair stays a pair", R"(\ud83c\udfb5)", "\xF0\x9F\x8E\xB5"},
      {"an escaped backslash before u", R"(\\ud800)", R"(\ud800)"},
  };
}

// A JSON text written with `placeholder` where the escape is to stand (a writer cannot write a
// lone half), the escape put in its place.
inline std::string with_escape(std::string text, const std::string& escaped, const std::string& placeholder = "@lone@") {
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + escaped.size()))
    text.replace(at, placeholder.size(), escaped);
  return text;
}

}  // namespace nuvra::testing
