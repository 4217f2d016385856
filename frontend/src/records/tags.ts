/** The tags of a local file (`tags_read`, `tags_write`); a missing tag is an empty text. */
export interface TagsRecord {
  artist: string
  title: string
  album: string
  year: string
  genre: string
  track: string
}
