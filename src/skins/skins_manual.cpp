/*
 * Holds the Polish guide for skin authors as one constant text, with no logic of its own. The text
 * restates rules that skin_rules.cpp enforces, such as the image slots, the font formats and the
 * size limits, and nothing ties the two together at build time. A change to those rules therefore
 * needs the same change here. The include is needed for linking as well: a const object at
 * namespace scope is private to its source file unless an extern declaration, here the one in the
 * header, comes first.
 */
#include "skins/skins_manual.h"

namespace nuvra::skins {

// A raw string: line breaks, quotes and backslashes go into the text exactly as typed, and
// indenting a line here would indent it in the manual. The text starts right after the opening
// bracket, so there is no blank first line, and it ends with a line break. The MANUAL delimiter
// lets the text hold a bracket followed by a quote without ending early. Figures to keep in step
// with the rules are 600 for a token value, 4 MB for a picture or font, 8 font faces, and the 21
// slot names, 9 of them icons.
const char* const kSkinsManual = R"MANUAL(# Skórki Nuvra

Skórka zmienia wygląd programu: kolory, czcionkę, zaokrąglenia i obrazki tła. Układ okien
zostaje ten sam — przyciski, suwaki i listy są tam, gdzie zawsze, zmienia się tylko to, jak
wyglądają.

## Jak dodać skórkę

- W menu programu wybierz „Skórki”. Otworzy się karta skórek w oknie opcji.
- Wybierz „Zainstaluj z pliku ZIP” (przycisk „Z pliku ZIP…”) albo „Zainstaluj z katalogu”
  (przycisk „Z katalogu…”).
- Paczka ZIP zawiera plik skin.json i obrazki — albo na samej górze paczki, albo w jednym
  katalogu w środku. To wygodna postać do dzielenia się skórką z innymi.
- Katalog zawiera po prostu skin.json i obrazki obok niego.
- Program kopiuje tylko skin.json oraz obrazki i fonty leżące obok niego; wszystko inne
  (podglądy, pliki tekstowe, podkatalogi) pomija.
- Katalog ze skórką możesz też wrzucić ręcznie do katalogu skórek — tego, w którym leży ten
  plik (przycisk „Otwórz katalog” w tym samym oknie). Katalog, którego nazwa zaczyna się od
  kropki, nie jest skórką.
- Kliknięcie skórki na liście od razu ją włącza. Każdą zainstalowaną skórkę można usunąć;
  nie da się usunąć tylko skórki klasycznej.

## skin.json

Plik w UTF-8, w formacie JSON. Najmniejsza pełna skórka:

```json
{
  "name": "Bursztyn",
  "author": "Jan Kowalski",
  "tokens": {
    "accent": "#ffb000",
    "accent-rgb": "255 176 0",
    "surface": "#120c02",
    "font": "Chakra Petch",
    "radius": "6px"
  },
  "images": {
    "backdrop": "tlo.png",
    "screen": "ekran.jpg",
    "playlist": "lista.webp"
  }
}
```

Wymagane jest tylko pole `name`. Podaj tylko te tokeny, które mają się zmienić — reszta zostaje
taka jak w skórce klasycznej. Nieznane pola są pomijane.

### Tokeny

Kolory zapisuje się jak w CSS: #rrggbb, rgb(…), hsl(…) albo nazwą koloru. Token zakończony
na `-rgb` to ten sam kolor zapisany jako trzy liczby „r g b” (na przykład „255 176 0”); program
składa z nich półprzezroczyste poświaty, więc zmieniaj go razem z kolorem o tej samej nazwie.

| grupa | tokeny |
|---|---|
| akcent | `accent`, `accent-rgb`, `accent-strong`, `accent-vivid`, `accent-vivid-rgb`, `accent-bright`, `accent-bright-rgb`, `accent-pale`, `accent-dim`, `accent-dim-rgb`, `accent-muted`, `accent-dark`, `accent-deep` |
| tekst na akcencie | `on-accent`, `on-accent-rgb` |
| ciemne tła zabarwione akcentem | `tint-1`, `tint-2`, `tint-3`, `tint-4`, `tint-5` |
| powierzchnie i ramki | `surface`, `panel`, `panel-soft`, `raised`, `button`, `button-hi`, `button-edge`, `line`, `line-hi`, `track`, `thumb`, `thumb-edge`, `muted`, `silver-rgb`, `highlight-rgb`, `shade-rgb` |
| ostrzeżenia | `danger`, `danger-strong`, `danger-soft`, `danger-line`, `danger-bg`, `danger-deep` |
| odblaski krawędzi | `light-core`, `light-edge` |
| czcionka | `font` (napisy i okna), `font-display` (małe wyświetlacze: zegar, lista, odczyty) |
| zaokrąglenie | `radius` |

### Tokeny elementów

Każdy element bierze kolory z palety powyżej, chyba że podasz jego własne tokeny. Tokeny
oznaczone jako tło przyjmują kolor albo gradient (na przykład
„linear-gradient(#ffffff, #d8dfec)”). Cień zapisuje się jak text-shadow w CSS, filtr na przykład
jako drop-shadow(…); jedno i drugie wyłączysz wartością „none”.

| element | tokeny |
|---|---|
| pasek tytułu | `titlebar-fill` (tło), `titlebar-edge`, `titlebar-text`, `titlebar-font`, `titlebar-glow` |
| przyciski okna | `control-fill`, `control-hover-fill` (tła), `control-edge`, `control-hover-edge`, `control-text` |
| przycisk zamykania | `close-fill`, `close-hover-fill` (tła), `close-edge`, `close-hover-edge`, `close-text`, `close-hover-text` |
| przyciski | `button-fill`, `button-hover-fill` (tła), `button-text`, `button-hover-edge` |
| główne przyciski formularzy | `action-fill`, `action-edge`, `action-text` (zwykły); `action-hover-fill`, `action-hover-edge` (pod kursorem); `action-disabled-fill`, `action-disabled-edge`, `action-disabled-text` (wyłączony) |
| wciśnięty przycisk | `button-lit-fill` (tło), `button-lit-edge`, `button-lit-text`, `button-lit-glow` |
| poświata ikon | `button-icon`, `icon-glow`, `icon-lit-glow` (filtry) |
| napisy na tle okna | `label`, `label-glow` |
| wiersz stanu gramofonu | `status-text`, `status-text-dim`, `status-glow` |
| małe ekrany | `screen`, `screen-soft` (tła), `screen-edge` |
| zegar | `clock-weight` (100 do 900, domyślnie 700), `clock-glow` |
| słupki wizualizacji | `meter-on`, `meter-rgb`, `meter-peak`, `meter-glow`, `meter-off` (domyślnie kolory akcentu) |
| arkusze korektora i opcji | `sheet`, `sheet-inset` (tła), `sheet-text`, `sheet-text-dim` |
| okna dialogowe | `dialog-fill` (tło), `dialog-edge`, `dialog-text`, `dialog-text-dim`, `dialog-bevel` |
| paski narzędzi | `bar-fill` (tło) |
| karty | `tab-fill`, `tab-on-fill` (tła), `tab-edge`, `tab-text`, `tab-hover-text`, `tab-on-edge`, `tab-on-text`, `tab-bevel`, `tab-on-bevel`, `tab-on-glow` |
| menu działów opcji | kolumna `nav-fill`, `nav-edge`, `nav-bevel`; pozycje `nav-item-fill`, `nav-item-edge`, `nav-item-text`, `nav-item-bevel`; pod kursorem `nav-item-hover-fill`, `nav-item-hover-edge`, `nav-item-hover-text`, `nav-item-hover-bevel`, `nav-item-active-bevel`; wybrana pozycja `nav-item-on-fill`, `nav-item-on-edge`, `nav-item-on-text`, `nav-item-on-bevel`, `nav-item-on-glow`; dioda `nav-led`, `nav-led-edge`, `nav-led-on`, `nav-led-on-glow` („transparent” ją ukrywa) |
| wybrana opcja | `pick-on-fill` (tło), `pick-on-edge`, `pick-on-text`, `pick-on-bevel` |
| listy rozwijane | `menu-fill`, `menu-hover-fill`, `menu-on-fill` (tła), `menu-edge`, `menu-text`, `menu-hover-text`, `menu-on-text`, `menu-bevel` („0 0 0 transparent” zamiast „none”), `menu-on-glow` |
| pola tekstowe | `input-fill` (tło), `input-edge`, `input-focus-edge`, `input-text`, `input-placeholder`, `input-bevel` |
| podpowiedzi | `hint-text` |
| wyłączony przycisk na karcie skórek | `button-disabled-text` |
| potwierdzenie usunięcia | `confirm-fill` (tło), `confirm-text` |
| nagłówki grup w arkuszach | `heading-glow`, `rule`, `rule-shadow` |
| listy i drzewa biblioteki | `list`, `list-hover`, `list-selected`, `list-loaded` (tła), `list-text`, `list-text-dim`, `list-selected-text`, `list-selected-edge`, `list-loaded-text`, `list-led`, `list-led-on`, `list-led-on-glow`, `list-bevel` |
| tekst piosenki | `lyrics-fill`, `lyrics-active-fill` (tła), `lyrics-text`, `lyrics-time`, `lyrics-font`, `lyrics-hover-edge`, `lyrics-active-edge`, `lyrics-active-text`, `lyrics-active-glow`, `lyrics-bevel`, `lyrics-scroll-thumb`, `lyrics-scroll-track` |
| okno „O programie” | `about-fill`, `about-details-fill` (tła), `about-text-dim`, `about-details-edge`, `about-details-bevel`, `about-link`, `about-link-hover`, `about-link-glow`, `about-name-glow`, `about-logo-glow` |
| lista utworów i jej wyszukiwanie | `playlist`, `playlist-hover`, `playlist-selected`, `playlist-playing` (tła), `playlist-edge`, `playlist-text`, `playlist-text-dim`, `playlist-playing-text`, `playlist-font`, `playlist-bevel` |
| przełączniki SHUFFLE i REPEAT | `check-fill`, `check-on-fill` (tła), `check-edge`, `check-on-edge`, `check-size`, `check-bevel`, `check-on-glow`, `check-mark` (domyślnie „transparent”: dioda bez znaczka) |
| suwaki | `slider-fill`, `thumb-fill` (tła), `track-edge`, `track-bevel`, `slider-glow`, `thumb-grip` („transparent” ukrywa kreski uchwytu) |
| pasek postępu | `progress-track-fill`, `progress-block-fill`, `progress-block-on-fill` (tła), `progress-track-edge`, `progress-block-edge`, `progress-block-on-edge`, `progress-box-bevel`, `progress-track-bevel`, `progress-block-bevel`, `progress-block-on-bevel`, `progress-radius`, `progress-gap` („0px” daje gładki pasek) |
| tło okna | `window-fill`, `window-radius` |

### Kształt: ramki przycisków, ekraników i suwaków

Ramki rysuje się cieniami wewnętrznymi (inset), jednym tokenem na stan przycisku:
`button-bevel`, `button-hover-bevel`, `button-active-bevel`, `button-lit-bevel`; dla przycisków
okna `control-bevel`, `control-hover-bevel`, `control-active-bevel`; dla ekranów `screen-bevel`.
Wypukła ramka w stylu dawnego systemu okienkowego:

```json
"button-bevel": "inset 1px 1px 0 #ffffff, inset -1px -1px 0 #404040",
"button-hover-bevel": "inset 1px 1px 0 #ffffff, inset -1px -1px 0 #000000",
"button-active-bevel": "inset 1px 1px 0 #404040, inset -1px -1px 0 #ffffff"
```

Zaokrąglenie suwaków: `slider-radius` (rowek i wypełnienie) oraz `thumb-radius` (uchwyt).

### Ozdoby paska tytułu

Obrazki `titlebar-left` i `titlebar-right` to ozdoby narożników (szerokość
`titlebar-corner-width`), a `title-side` rysuje się po obu stronach tytułu, po prawej w odbiciu
lustrzanym (szerokość `title-side-width`, domyślnie „0px”, czyli bez ozdoby). Ozdoby nie łapią
myszy i nie wychodzą poza prostokątny pasek tytułu.

Przykładową skórkę z jasnymi oknami znajdziesz w katalogu examples/skins/jasny-dzien repozytorium
źródeł programu, a pełną listę tokenów z wartościami domyślnymi — w bloku `:root` pliku
frontend/src/skin/tokens.css w tym samym repozytorium.

### Obrazki

| miejsce | gdzie się pokazuje |
|---|---|
| `backdrop` | tło każdego okna |
| `backdrop-main` | tło głównego odtwarzacza (gdy go nie ma: `backdrop`) |
| `screen` | ekran wizualizacji i wyświetlacz |
| `frame` | ramka okna (zobacz „Ramki okien”) |
| `corner-top`, `corner-bottom` | lewe narożniki, po prawej w odbiciu; rozmiary `corner-top-width`, `corner-top-height`, `corner-bottom-width`, `corner-bottom-height` |
| `thumb` | uchwyty suwaków |
| `playlist` | nieruchome tło pod przewijanymi wierszami listy; `playlist-image-position`, `playlist-image-size` |
| `logo` | logo |
| `titlebar-left`, `titlebar-right`, `title-side` | ozdoby paska tytułu |

Obrazki leżą na kolorze tła. Przyjmowane są PNG, JPEG, WebP i GIF, najwyżej 4 MB każdy. Plik
musi leżeć w katalogu skórki: ścieżki do innych katalogów i obrazki z sieci są odrzucane.

### Ikony przycisków

Miejsca ikon: `icon-prev`, `icon-play`, `icon-pause`, `icon-stop`, `icon-next` (sterowanie
odtwarzaniem), `icon-eq` (przycisk korektora w odtwarzaczu), `icon-minimize`, `icon-maximize`,
`icon-close` (pasek tytułu).

Token `icon-paint` mówi, jak je malować: „tint” (domyślnie: obrazek to kształt malowany kolorem
ikon skórki) albo „image” (obrazek ma własne kolory w każdym stanie). Ramka ikony zachowuje
proporcje obrazka; rozmiary to `transport-icon-width` × `transport-icon-height` (domyślnie
26px × 20px) i `control-icon-width` × `control-icon-height` (domyślnie 12px × 12px).

### Fonty

Własne fonty kładziesz w katalogu skórki: TTF, OTF, WOFF albo WOFF2, najwyżej 4 MB każdy i
najwyżej 8 krojów na skórkę. Sekcja `fonts` nadaje nazwy rodzin pojedynczym plikom:

```json
"fonts": { "VT323": "vt323.woff2" },
"tokens": { "font-display": "VT323" }
```

Lista `font-faces` opisuje kroje dokładniej: `family`, `file`, `weight` („400”, „bold” albo
zakres, na przykład „100 900” dla fontu zmiennego) i `style` („normal” albo „italic”); starsze
wersje programu ją pomijają.

```json
"font-faces": [
  { "family": "Cinzel", "file": "cinzel.ttf", "weight": "400" },
  { "family": "Cinzel", "file": "cinzel-bold.ttf", "weight": "bold", "style": "normal" }
]
```

Nazwa rodziny może zawierać litery, cyfry, spacje, „-” i „_”. Font działa tylko w swojej
skórce. Sprawdź licencję fontu, zanim dołączysz go do skórki.

### Ramki okien

Obrazek `frame` jest cięty na dziewięć części jak border-image w CSS: narożniki zostają,
boki są rozciągane albo powtarzane, środek jest pomijany. Tokeny: `frame-slice` (piksele od
każdej krawędzi, jedna albo cztery liczby), `frame-width` (jedna albo cztery długości),
`frame-repeat` („stretch”, „round”, „repeat”), `frame-inset` (dodatkowy odstęp, domyślnie 0).
Zawartość okna zmniejsza się tak, żeby zmieścić się w ramce.

### Szkło

Blok `glass` opisuje wygląd szkła:

- `effect` — „acrylic”, „blur” albo „mica”; zostawiony dla zgodności;
- `tint` — „#rrggbb” albo „#rrggbbaa”; obecnie nieużywany;
- `dark` — domyślnie true; ma znaczenie tylko w macOS;
- `tokens` — tokeny, które zastępują zwykłe, dopóki działa szkło (między innymi `window-fill`
  i `window-radius`);
- `images` — obrazki, które zastępują zwykłe; pusta nazwa usuwa obrazek.

Szkło działa tylko w macOS. W Windows ten blok jest pomijany (efekt systemu potrafił zostawiać
jasne pasy na liście utworów pod ciemną skórką), a Linux także używa wersji bez rozmycia. Dlatego
zwykłe `tokens` i `images` muszą dawać pełny, nieprzezroczysty wygląd — szkło może go tylko
uzupełnić.

### Czego skórka nie może

- Wartość tokenu musi być poprawnym kolorem, czcionką albo długością i mieć najwyżej 600 znaków.
- Program odrzuca między innymi url(…), @import, średniki i nawiasy klamrowe.
- Skórka może zmienić wygląd, ale nie może wstawić własnego CSS ani niczego pobrać z sieci.
)MANUAL";

}  // namespace nuvra::skins
