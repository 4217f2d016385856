import type { Component } from 'svelte'
import StemOption from '../deconstruct/StemOption.svelte'

/**
 * The option components of the optional add-ons, mounted one after the other at the end of the
 * add-ons tab. An add-on's frontend adds its component here; each component reads what it needs
 * itself (its own store, the UI texts) and shows nothing while it knows nothing.
 */
export const ADDON_OPTIONS: readonly Component[] = [StemOption]
