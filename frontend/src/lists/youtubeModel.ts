// The pure parts of the YouTube panel and the playlist window's progress strip.
import type { YoutubeProgress, YoutubeStatus } from '../records/youtube'
import { distinctBy } from './distinct'

export interface StripTexts {
  youtubeWaiting: string
  youtubeStages: Record<string, string>
}

/** The stage's label, the waiting text for a stage without one. */
export function stageLabel(stage: string, texts: StripTexts): string {
  return Object.hasOwn(texts.youtubeStages, stage) ? texts.youtubeStages[stage] : texts.youtubeWaiting
}

/** "done / total" once the amount is counted, the waiting text before. */
export function stripCount(progress: YoutubeProgress, texts: StripTexts): string {
  if (progress.total <= 0) return texts.youtubeWaiting
  return `${Math.min(progress.done, progress.total)} / ${progress.total}`
}

/** The bar's fill once the amount is counted; none (the running bar) before. */
export function stripValue(progress: YoutubeProgress): number | undefined {
  return progress.total > 0 ? Math.min(progress.done, progress.total) / progress.total : undefined
}

export interface PanelRow {
  kind: 'pinned' | 'account'
  id: string
  title: string
  count: string
  loaded: boolean
}

/**
 * The list box's rows: the pinned lists, then the account's, each marked when it is the loaded one,
 * and each list once in its group.
 */
export function panelRows(status: YoutubeStatus): PanelRow[] {
  const row = (kind: PanelRow['kind'], list: { id: string; title: string; count: number }): PanelRow => ({
    kind,
    id: list.id,
    title: list.title,
    count: kind === 'account' && list.count > 0 ? String(list.count) : '',
    loaded: list.id === status.loaded,
  })
  const rows = [...status.pinned.map((l) => row('pinned', l)), ...status.lists.map((l) => row('account', l))]
  return distinctBy(rows, panelRowKey)
}

/** The key of a row in the list box. */
export function panelRowKey(row: PanelRow): string {
  return `${row.kind}:${row.id}`
}

/** What the empty list box says: fetching, none on the account, or nothing at all. */
export function emptyText(status: YoutubeStatus, texts: { ytLoading: string; ytNone: string }): string {
  if (status.loading) return texts.ytLoading
  return status.connected ? texts.ytNone : ''
}
