#pragma once
// The skin authors' manual that the program writes as README.txt into the skins folder when
// none is there (Markdown, Polish, UTF-8 without a byte-order mark, lines ended by "\n").
namespace nuvra::skins {
extern const char* const kSkinsManual;
}
