import { CONTACT_ADDRESS, PRIVACY_URL, SITE_URL, TERMS_URL } from '../../shell/buildSettings'
import { isPolish, type UiTexts } from '../../texts'

export interface AboutLink {
  target: 'site' | 'email' | 'privacy' | 'terms'
  label: string
  text: string
  /** Where the link goes when the page runs outside the program. */
  href: string
}

export function aboutLinks(t: UiTexts, lang: string): AboutLink[] {
  const language = isPolish(lang) ? 'pl' : 'en'
  const site = SITE_URL.replace(/^https?:\/\//, '').replace(/\/$/, '')
  return [
    { target: 'site', label: t.about.website, text: site, href: SITE_URL },
    { target: 'email', label: t.about.contact, text: CONTACT_ADDRESS, href: `mailto:${CONTACT_ADDRESS}` },
    { target: 'privacy', label: t.about.privacy, text: t.about.privacy, href: PRIVACY_URL[language] },
    { target: 'terms', label: t.about.terms, text: t.about.terms, href: TERMS_URL[language] },
  ]
}
