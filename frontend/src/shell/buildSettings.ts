// Values fixed when the program is built: the maker's pages and the name shown for the
// catalogue site. The backend opens the real pages; these serve a page opened outside it.
export const PRODUCT_NAME = 'Nuvra'
export const AUTHOR = 'Nuvra Audio'
export const CATALOGUE_SITE = 'nuvra.app'
export const SITE_URL = 'https://nuvra.app/'
export const CONTACT_ADDRESS = 'kontakt@nuvra.app'
export const PRIVACY_URL = { pl: 'https://nuvra.app/prywatnosc', en: 'https://nuvra.app/en/privacy' }
export const TERMS_URL = { pl: 'https://nuvra.app/regulamin', en: 'https://nuvra.app/en/terms' }
// Jamendo needs a client id of the user's own; its tab stays out of this build.
export const JAMENDO_TAB = false
export const JAMENDO_PORTAL = 'https://devportal.jamendo.com'
// The library window's Spotify tab (the client id, sign-in and search) stays out of this build;
// the backend serves every Spotify command and the favourites still open Spotify lists.
export const SPOTIFY_TAB = false
