import { describe, expect, it } from 'vitest'
import { favoritesBusy, loadedInternetKey } from './favoritesState'

const idle = { active: false, stage: '', done: 0, total: 0 }
const reading = { ...idle, active: true, stage: 'tracks', done: 3, total: 40 }

describe('the favourites tab while a favourite loads', () => {
  // What is being opened, the source opened last, the YouTube account, the Spotify account, busy.
  it.each([
    ['a favourite being opened', 'radio:x', 'radio', false, idle, false, true],
    ['nothing opened yet', null, null, true, reading, true, false],
    ['a YouTube list the account is reading into the queue', null, 'youtube', false, reading, false, true],
    ['a YouTube list the account is still asking for', null, 'youtube', true, idle, false, true],
    ['a YouTube list read whole', null, 'youtube', false, idle, false, false],
    ['a Spotify list the account loads', null, 'spotify', false, idle, true, true],
    ['a Spotify list, while YouTube reads one of its own', null, 'spotify', false, reading, false, false],
    ['a radio favourite, while the accounts load', null, 'radio', true, reading, true, false],
  ])('%s', (_name, opening, lastSource, youtubeLoading, progress, spotifyLoading, busy) =>
    expect(
      favoritesBusy({ opening, lastSource }, { loading: youtubeLoading, progress }, { loading: spotifyLoading }),
    ).toBe(busy),
  )

  // The internet key, the active library list, the accounts' loaded lists, the key that counts.
  it.each([
    ['the radio favourite loaded last', 'radio:jazz', null, null, null, 'radio:jazz'],
    ['a library list active since', 'radio:jazz', 3, null, null, null],
    ['a YouTube list loaded since', 'radio:jazz', null, 'PL123', null, null],
    ['a Spotify list loaded since', 'radio:jazz', null, null, 'liked', null],
    ['nothing loaded', null, null, null, null, null],
  ])('%s', (_name, key, active, youtube, spotify, want) =>
    expect(loadedInternetKey(key, active, youtube, spotify)).toBe(want),
  )
})
