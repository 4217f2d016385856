import { describe, expect, it } from 'vitest'
import { LANGUAGES, TEXT_TABLES, isPolish, textsFor, type UiTexts } from '.'

type Entry = string | string[] | ((...args: never[]) => string)

function entries(table: object, prefix = ''): Array<[string, Entry]> {
  return Object.entries(table).flatMap(([key, value]): Array<[string, Entry]> => {
    const path = prefix ? `${prefix}.${key}` : key
    if (typeof value === 'object' && value !== null && !Array.isArray(value)) return entries(value, path)
    return [[path, value as Entry]]
  })
}

const lookup = (table: UiTexts, path: string): unknown =>
  path.split('.').reduce<unknown>((node, key) => (node as Record<string, unknown>)[key], table)

const polishKeys = entries(TEXT_TABLES.pl).map(([path]) => path)

describe('text tables', () => {
  it('are the thirteen languages in order', () => {
    expect(Object.keys(TEXT_TABLES)).toEqual([...LANGUAGES])
  })

  it('has 468 entries in the Polish table', () => {
    expect(polishKeys).toHaveLength(468)
  })

  it.each(LANGUAGES)('%s has the same keys in the same order, every entry filled', (code) => {
    const table = entries(TEXT_TABLES[code])
    expect(table.map(([path]) => path)).toEqual(polishKeys)
    for (const [path, value] of table) {
      const kind = typeof lookup(TEXT_TABLES.pl, path)
      expect(typeof value, path).toBe(kind)
      if (typeof value === 'string') expect(value.trim(), `${code} ${path}`).not.toBe('')
      if (typeof value === 'function') expect(value.length, path).toBe((lookup(TEXT_TABLES.pl, path) as () => string).length)
    }
    expect(TEXT_TABLES[code].library.perks).toHaveLength(4)
  })

  it('shows the Polish cassette label in Silesian', () => {
    expect(TEXT_TABLES.szl.cassette.print).toBe(TEXT_TABLES.pl.cassette.print)
  })

  it.each([
    'playlist.title:PLAYLIST',
    'library.title:PLAYLISTS',
    'player.shuffle:SHUFFLE',
    'player.repeat:REPEAT',
    'library.youtube:youtube',
    'screen.crt:CRT',
    'eq.on:ON',
    'eq.preampShort:PRE',
    'eq.parametersResetShort:RESET',
    'lyrics.sources.lrclib:LRCLIB',
    'spotify.title:SPOTIFY',
    'spotify.clientId:Client ID',
    'sources.tabs.audius:audius',
    'sources.tabs.jamendo:jamendo',
    'sources.tabs.archive:archive',
    'options.polish:Polski',
    'options.english:English',
    'options.silesian:Ślōnski',
  ])('keeps %s the same in every language', (spec) => {
    const [path, text] = spec.split(/:(.*)/s)
    for (const code of LANGUAGES) expect(lookup(TEXT_TABLES[code], path), code).toBe(text)
  })
})

describe('given texts', () => {
  // [path, Polish, English]
  const given: Array<[string, string, string]> = [
    ['window.menu', 'Menu programu', 'Program menu'],
    ['window.minimize', 'Minimalizuj', 'Minimise'],
    ['window.maximize', 'Maksymalizuj', 'Maximise'],
    ['window.maximizeOff', 'Maksymalizuj (nieaktywne)', 'Maximise (disabled)'],
    ['window.close', 'Zamknij', 'Close'],
    ['window.options', 'Opcje', 'Options'],
    ['window.skins', 'Skórki', 'Skins'],
    ['window.addons', 'Dodatki', 'Add-ons'],
    ['window.visuals', 'Wizualizacje', 'Visualisations'],
    ['window.windows', 'Okna', 'Windows'],
    ['window.exit', 'Zamknij program', 'Exit'],
    ['player.equalizer', 'Pokaż korektor (Alt+G)', 'Show equaliser (Alt+G)'],
    ['player.equalizerOn', 'Schowaj korektor (Alt+G)', 'Hide equaliser (Alt+G)'],
    ['playlist.addFiles', 'Dodaj pliki (Insert)', 'Add files (Insert)'],
    ['playlist.addFolder', 'Dodaj cały katalog (Shift+Insert)', 'Add a whole folder (Shift+Insert)'],
    ['library.newListTip', 'Nowa lista (Insert)', 'New list (Insert)'],
    ['library.rename', 'Zmień nazwę (F2)', 'Rename (F2)'],
    ['library.sublist', 'Nowa podlista zaznaczonej (Shift+Insert)', 'New sublist of the selected one (Shift+Insert)'],
    ['library.remove', 'Usuń listę (Delete)', 'Delete list (Delete)'],
    ['screen.previous', 'Poprzednia wizualizacja (←)', 'Previous visualisation (←)'],
    ['screen.next', 'Następna wizualizacja (→)', 'Next visualisation (→)'],
    ['screen.fullscreen', 'Pełny ekran (F)', 'Full screen (F)'],
    ['screen.exitFullscreen', 'Wyjdź z pełnego ekranu (Esc)', 'Leave full screen (Esc)'],
    ['player.cutBadTime', 'Wpisz czas jako MM:SS albo GG:MM:SS', 'Enter time as MM:SS or HH:MM:SS'],
    ['eq.title', 'KOREKTOR', 'EQUALISER'],
    ['turntable.title', 'GRAMOFON', 'TURNTABLE'],
    ['cassette.title', 'KASETA', 'CASSETTE'],
    ['lyrics.title', 'TEKST', 'LYRICS'],
    ['screen.title', 'EKRAN', 'SCREEN'],
    ['options.title', 'OPCJE', 'OPTIONS'],
    ['player.screenHung', 'EKRAN SIĘ ZAWIESIŁ — ZAMKNIĘTO', 'SCREEN HUNG — CLOSED'],
    ['player.handoffDone', 'GRA DALEJ NA TELEFONIE', 'NOW PLAYING ON THE PHONE'],
    ['player.unsupported', 'PLIK NIEOBSŁUGIWANY', 'UNSUPPORTED FILE'],
    ['turntable.speed', '33⅓ RPM', '33⅓ RPM'],
  ]

  it.each(given)('%s', (path, polish, english) => {
    expect(lookup(TEXT_TABLES.pl, path)).toBe(polish)
    expect(lookup(TEXT_TABLES.en, path)).toBe(english)
  })

  // [path, Polish, English] of the windows' own texts
  const windows: Array<[string, string, string]> = [
    ['eq.quality', 'Q / szerokość', 'Q / width'],
    ['eq.qualityHint', 'Niskie Q poszerza działanie pasma, wysokie Q je zawęża', 'Low Q makes the band wider; high Q makes it narrower'],
    ['eq.parametersReset', 'Przywrócono fabryczne Hz i Q wybranego pasma', 'Default Hz and Q restored for the selected band'],
    ['eq.presetPick', 'Gotowe nastawy', 'Presets'],
    ['eq.presetOwn', 'własna', 'custom'],
    ['eq.presets.live', 'Koncert', 'Live'],
    ['eq.presets.hall', 'Duża sala', 'Large hall'],
    ['eq.presets.vocal', 'Głos', 'Vocal'],
    ['eq.presets.bass', 'Pełny bas', 'Full bass'],
    ['eq.presets.treble', 'Pełna góra', 'Full treble'],
    ['eq.presets.bassTreble', 'Bas i góra', 'Bass and treble'],
    ['turntable.playing', 'ODTWARZANIE', 'PLAYING'],
    ['turntable.holdHint', 'Przytrzymaj płytę, aby zatrzymać dźwięk bez przewijania', 'Hold the record to pause the audio without seeking'],
    ['turntable.changing', 'ZMIANA PŁYTY', 'CHANGING RECORD'],
    ['cassette.playing', 'ODTWARZANIE', 'PLAYING'],
    ['cassette.holdHint', 'Przytrzymaj szpulę, aby zatrzymać dźwięk bez przewijania', 'Hold a reel to pause the audio without seeking'],
    ['cassette.print.sideA', 'strona a', 'side a'],
    ['cassette.print.name', 'KASETA', 'CASSETTE'],
    ['cassette.print.recordings', 'NAGRANIA', 'RECORDINGS'],
    ['cassette.print.format', 'KASETA MAGNETOFONOWA', 'COMPACT CASSETTE'],
    ['spotify.save', 'ZAPISZ', 'SAVE'],
    ['spotify.connect', 'ZALOGUJ', 'SIGN IN'],
    ['spotify.waiting', 'CZEKAM NA PRZEGLĄDARKĘ…', 'WAITING FOR THE BROWSER…'],
    ['spotify.disconnect', 'WYLOGUJ', 'SIGN OUT'],
    ['spotify.account', 'Konto', 'Account'],
    ['spotify.changeClient', 'ZMIEŃ CLIENT ID', 'CHANGE CLIENT ID'],
    ['spotify.tabLists', 'PLAYLISTY', 'PLAYLISTS'],
    ['spotify.tabSearch', 'SZUKAJ', 'SEARCH'],
    ['spotify.searchPlaceholder', 'Utwór lub wykonawca', 'Track or artist'],
    ['spotify.load', 'WCZYTAJ', 'LOAD'],
    ['spotify.loadHint', 'Zastępuje listę odtwarzania', 'Replaces the playlist'],
    ['spotify.append', 'DODAJ', 'ADD'],
    ['spotify.appendHint', 'Dokłada na koniec listy odtwarzania', 'Adds to the end of the playlist'],
    ['spotify.play', 'Graj', 'Play'],
    ['spotify.more', 'WIĘCEJ', 'MORE'],
    ['spotify.nothing', 'Brak wyników.', 'No results.'],
    ['spotify.loading', 'WCZYTUJĘ…', 'LOADING…'],
    ['spotify.reload', 'Odśwież playlisty', 'Refresh playlists'],
    ['spotify.premium', 'Odtwarzanie wymaga Spotify Premium.', 'Playback requires Spotify Premium.'],
    ['spotify.unsupported', 'Ten system nie odtwarza zabezpieczonych mediów, których wymaga Spotify.', 'This system cannot play the protected media Spotify requires.'],
    ['spotify.sdk', 'Nie mogę załadować odtwarzacza Spotify — sprawdź połączenie z siecią.', 'Could not load the Spotify player — check your network connection.'],
    ['playlist.label', 'Lista odtwarzania', 'Playlist'],
    ['playlist.drop', 'Upuść pliki, żeby dodać je do listy', 'Drop files to add them to the list'],
    ['playlist.empty', 'Lista jest pusta — dodaj pliki przyciskiem +', 'The list is empty — add files with +'],
    ['playlist.nothing', 'Nic nie pasuje do wyszukiwania', 'Nothing matches the search'],
    ['playlist.remove', 'Usuń zaznaczoną pozycję', 'Remove the selected entry'],
    ['playlist.clear', 'Wyczyść całą listę', 'Clear the whole list'],
    ['playlist.library', 'Zbiór list odtwarzania', 'Playlist library'],
    ['playlist.search', 'Szukaj na liście…', 'Search in playlist…'],
    ['playlist.pickFiles', 'Dodaj pliki do listy', 'Add files to the playlist'],
    ['playlist.pickFolder', 'Dodaj katalog z muzyką', 'Add a music folder'],
    ['playlist.audioFiles', 'Pliki dźwiękowe i wideo (sam dźwięk)', 'Audio and video files (audio only)'],
    ['playlist.tags', 'Znaczniki pliku', 'File tags'],
    ['playlist.tagsOnlyLocal', 'Znaczniki ma tylko plik z dysku — pozycji z YouTube nie da się opisać.', 'Only files on disk have tags — YouTube entries cannot be described.'],
    ['playlist.phone', 'Przenieś listę na telefon', 'Send playlist to phone'],
    ['playlist.phoneLead', 'Na telefon', 'To phone'],
    ['playlist.phoneDone', 'Przeniesione — gra dalej na telefonie', 'Sent — playback continues on the phone'],
    ['playlist.menuPlay', 'Odtwórz', 'Play'],
    ['playlist.menuInfo', 'Informacje o pliku…', 'View file info…'],
    ['playlist.menuReveal', 'Pokaż w katalogu', 'Show in folder'],
    ['playlist.menuCopyTitle', 'Kopiuj nazwę utworu', 'Copy track name'],
    ['playlist.menuCopyPath', 'Kopiuj ścieżkę pliku', 'Copy file path'],
    ['playlist.menuRemove', 'Usuń z listy', 'Remove from playlist'],
    ['playlist.youtubeWaiting', 'CZEKAM NA DANE…', 'WAITING FOR DATA…'],
    ['screen.badId', 'Niepoprawny identyfikator filmu.', 'Invalid video identifier.'],
    ['screen.noEmbed', 'Tego filmu nie da się odtworzyć w osadzonym odtwarzaczu.', 'This video cannot be played in an embedded player.'],
    ['screen.gone', 'Film został usunięty albo jest prywatny.', 'The video was removed or is private.'],
    ['screen.blocked', 'Właściciel filmu nie zezwala na odtwarzanie poza YouTube — gra w oknie YouTube.', 'The owner does not allow playback outside YouTube — playing in the YouTube window.'],
    ['screen.noApi', 'Nie mogę pobrać odtwarzacza YouTube — sprawdź połączenie.', 'Cannot fetch the YouTube player — check the connection.'],
    ['screen.noList', 'Nie mogę odczytać tej playlisty — sprawdź, czy jest publiczna.', 'Cannot read this playlist — check whether it is public.'],
    ['eq.on', 'ON', 'ON'],
    ['eq.stateOn', 'Korektor włączony', 'Equaliser on'],
    ['eq.stateOff', 'Korektor wyłączony', 'Equaliser off'],
    ['eq.preamp', 'Przedwzmacniacz', 'Preamp'],
    ['eq.preampShort', 'PRE', 'PRE'],
    ['eq.band', 'Pasmo', 'Band'],
    ['eq.frequency', 'Częstotliwość', 'Frequency'],
    ['eq.parametersResetShort', 'RESET', 'RESET'],
    ['eq.presets.flat', 'Płasko', 'Flat'],
    ['eq.presets.rock', 'Rock', 'Rock'],
    ['eq.presets.pop', 'Pop', 'Pop'],
    ['eq.presets.dance', 'Dance', 'Dance'],
    ['eq.presets.techno', 'Techno', 'Techno'],
    ['eq.presets.reggae', 'Reggae', 'Reggae'],
    ['eq.presets.classical', 'Klasyczna', 'Classical'],
    ['eq.presets.jazz', 'Jazz', 'Jazz'],
    ['eq.presets.club', 'Klub', 'Club'],
    ['eq.presets.party', 'Impreza', 'Party'],
    ['eq.presets.soft', 'Łagodnie', 'Soft'],
    ['eq.presets.headphones', 'Słuchawki', 'Headphones'],
    ['eq.presets.laptop', 'Głośniki laptopa', 'Laptop speakers'],
    ['turntable.paused', 'PAUZA', 'PAUSED'],
    ['turntable.stopped', 'STOP', 'STOPPED'],
    ['turntable.empty', 'BRAK PŁYTY', 'NO RECORD'],
    ['cassette.paused', 'PAUZA', 'PAUSED'],
    ['cassette.stopped', 'STOP', 'STOPPED'],
    ['cassette.empty', 'BRAK KASETY', 'NO TAPE'],
    ['playlist.title', 'PLAYLIST', 'PLAYLIST'],
  ]

  it.each(windows)('%s', (path, polish, english) => {
    expect(lookup(TEXT_TABLES.pl, path)).toBe(polish)
    expect(lookup(TEXT_TABLES.en, path)).toBe(english)
  })

  // [path, Polish] where only the Polish wording is fixed
  const polishOnly: Array<[string, string]> = [
    ['player.play', 'Odtwarzaj'],
    ['player.stop', 'Stop'],
    ['library.favorites', 'ulubione'],
    ['library.local', 'local'],
    ['library.pick', 'Zaznacz listę'],
    ['library.renameShort', 'Zmień nazwę'],
    ['library.sublistShort', 'Nowa podlista'],
    ['library.removeShort', 'Usuń listę'],
    ['library.label', 'Zbiór list odtwarzania'],
    ['library.favoritesEmpty', 'Dodaj playlisty do ulubionych, klikając gwiazdkę przy ich nazwach. Mogą pochodzić z dowolnego źródła.'],
    ['sources.loading', 'WCZYTUJĘ…'],
    ['lyrics.loading', 'SZUKAM TEKSTU…'],
    ['lyrics.noTrack', 'Wybierz lokalny utwór z listy odtwarzania.'],
    ['lyrics.youtube', 'Teksty dla YouTube nie są jeszcze obsługiwane.'],
    ['lyrics.missingTags', 'Uzupełnij wykonawcę, tytuł i album w znacznikach pliku.'],
    ['lyrics.notFound', 'Nie znaleziono tekstu dla tego utworu.'],
    ['lyrics.instrumental', 'Utwór został oznaczony jako instrumentalny.'],
    ['lyrics.failed', 'Nie udało się pobrać tekstu.'],
    ['lyrics.seek', 'Przejdź do tego wersu'],
    ['lyrics.sources.embedded', 'znaczniki pliku'],
    ['lyrics.sources.file', 'lokalny plik LRC/SRT'],
    ['sources.presets.poland', 'Polska'],
    ['sources.presets.live', 'koncerty na żywo'],
    ['sources.presets.netlabels', 'netlabele'],
    ['sources.presets.records78', 'płyty 78 rpm'],
    ['sources.presets.radioDrama', 'słuchowiska'],
    ['sources.presets.audiobooks', 'audiobooki'],
    ['sources.presets.news', 'wiadomości'],
    ['sources.presets.science', 'nauka'],
    ['sources.presets.history', 'historia'],
    ['sources.presets.tech', 'technologia'],
    ['sources.presets.crime', 'kryminalne'],
    ['sources.presets.comedy', 'komedia'],
    ['sources.presets.business', 'biznes'],
    ['sources.presets.culture', 'kultura'],
    ['sources.presets.sport', 'sport'],
    ['player.previous', 'Poprzedni'],
    ['player.pause', 'Pauza'],
    ['player.next', 'Następny'],
    ['library.title', 'PLAYLISTS'],
    ['library.favorite', 'Dodaj do ulubionych'],
    ['library.unfavorite', 'Usuń z ulubionych'],
    ['library.youtube', 'youtube'],
    ['library.newList', 'Nowa lista'],
    ['library.removeYes', 'Usuń'],
    ['library.cancel', 'Anuluj'],
    ['lyrics.title', 'TEKST'],
    ['lyrics.unsynced', 'Tekst bez znaczników czasu'],
    ['lyrics.source', 'Źródło'],
    ['lyrics.sources.lrclib', 'LRCLIB'],
    ['sources.tabs.podcasts', 'podcasty'],
  ]

  it.each(polishOnly)('%s in Polish', (path, polish) => {
    expect(lookup(TEXT_TABLES.pl, path)).toBe(polish)
  })

  it.each([
    ['pl', 'Gdy przeglądanie nie zdąży, zadziała zapasowa reguła 12 sekund ciszy.'],
    ['en', 'If the scan does not finish in time, a fallback rule of 12 seconds of silence applies.'],
  ] as const)('ends the %s silence hint with the fallback rule', (code, ending) => {
    expect(TEXT_TABLES[code].options.skipSilenceHint.endsWith(ending)).toBe(true)
  })

  it.each(LANGUAGES)('%s names the program and the loudness standard', (code) => {
    const t = TEXT_TABLES[code]
    expect(t.options.levelMatchHint).toContain('EBU R128')
    for (const text of [t.options.levelMatchHint, t.options.skipSilenceHint, t.library.perksNote]) {
      expect(text).toContain('Nuvra')
    }
    expect(t.playlist.phoneHint).toContain('Nuvra mobile')
  })

  it('starts the open button with OTWÓRZ in Polish and OPEN in English', () => {
    expect(TEXT_TABLES.pl.options.addonsOpen).toMatch(/^OTWÓRZ \S+$/)
    expect(TEXT_TABLES.en.options.addonsOpen).toMatch(/^OPEN \S+$/)
    expect(TEXT_TABLES.en.options.addonsOpen).toBe(TEXT_TABLES.en.options.addonsOpen.toUpperCase())
  })
})

describe('function entries', () => {
  const { pl, en } = TEXT_TABLES
  it.each([
    [pl.player.installed('Neon'), 'ZAINSTALOWANO: Neon'],
    [en.player.installed('Neon'), 'INSTALLED: Neon'],
    [pl.playlist.phoneList('Rano'), 'Lista: Rano'],
    [en.playlist.phoneList('Rano'), 'Playlist: Rano'],
    [pl.playlist.phoneCount(12, 0), 'Pozycji do przeniesienia: 12'],
    [pl.playlist.phoneCount(12, 2), 'Pozycji do przeniesienia: 12 (pominięte: 2 — brak pliku na dysku)'],
    [en.playlist.phoneCount(12, 0), 'Items to send: 12'],
    [en.playlist.phoneCount(12, 2), 'Items to send: 12 (skipped: 2 — file missing on disk)'],
    [pl.library.removeAsk('Jazz', false), 'Usunąć „Jazz"?'],
    [pl.library.removeAsk('Jazz', true), 'Usunąć „Jazz" wraz z podlistami?'],
    [en.library.removeAsk('Jazz', false), 'Delete “Jazz”?'],
    [en.library.removeAsk('Jazz', true), 'Delete “Jazz” along with its sublists?'],
    [pl.screen.error(150), 'Odtwarzacz YouTube zgłosił błąd (150).'],
    [en.screen.error(150), 'The YouTube player reported an error (150).'],
    [pl.skins.installed('Neon'), 'Zainstalowano skórkę „Neon”.'],
    [en.skins.installed('Neon'), 'Installed the skin “Neon”.'],
    [pl.skins.removed('Neon'), 'Usunięto skórkę „Neon”.'],
    [en.skins.removed('Neon'), 'Removed the skin “Neon”.'],
    [pl.skins.failed('brak pliku'), 'Nie udało się: brak pliku'],
    [en.skins.failed('no file'), 'Failed: no file'],
  ])('gives %j', (actual, expected) => {
    expect(actual).toBe(expected)
  })

  it.each(LANGUAGES)('%s shows the skipped count only when something was skipped', (code) => {
    const t = TEXT_TABLES[code]
    expect(t.playlist.phoneCount(7, 0)).not.toContain('0')
    expect(t.playlist.phoneCount(7, 3)).toContain('3')
    expect(t.playlist.phoneCount(7, 3).startsWith(t.playlist.phoneCount(7, 0))).toBe(true)
  })
})

describe('language helpers', () => {
  it.each([
    ['pl', true],
    ['szl', true],
    ['en', false],
    ['PL', false],
    ['de', false],
  ] as const)('isPolish(%s) is %s', (code, polish) => {
    expect(isPolish(code)).toBe(polish)
  })

  it('picks the table of a code exactly', () => {
    expect(textsFor('pt-BR')).toBe(TEXT_TABLES['pt-BR'])
    expect(textsFor('zh-TW')).toBe(TEXT_TABLES['zh-TW'])
  })
})
