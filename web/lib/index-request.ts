import { foldText } from "./fold";
import { KEYS, type TextsBuilder } from "./search-index";
import type { DictionaryEntry } from "./sources";

/*
 * How entries travel to the index worker: both ends of one message. The
 * page's thread folds the headwords (the fold follows the page's locale) and
 * joins every text of a piece into one string, which is copied in one go
 * where many short strings would each cost the copy a lookup.
 */

/** One piece of entries, positions `from` up to `to`. */
export interface IndexRequest {
  /** The page's resolved locale, so that the worker collates as the page does. */
  readonly locale: string;
  readonly count: number;
  readonly from: number;
  readonly to: number;
  /**
   * The texts of the piece joined, `lengths` long each: per entry its
   * headword, its folded headword, then its values in the order of KEYS.
   */
  readonly text: string;
  readonly lengths: Uint32Array;
  /** How many values each entry has under each key: KEYS.length numbers per entry. */
  readonly layout: Uint8Array;
}

/** One piece of entries, positions `from` up to `to`, as the worker takes it. */
export function indexRequest(
  entries: readonly DictionaryEntry[], from: number, to: number, locale: string, foldedHeadwords?: string[],
): IndexRequest {
  const texts: string[] = [];
  const layout = new Uint8Array((to - from) * KEYS.length);
  for (let i = from; i < to; i++) {
    const entry = entries[i];
    const folded = foldText(entry.headword);
    // Kept for the queries that come before the worker's answer.
    if (foldedHeadwords !== undefined) foldedHeadwords[i] = folded;
    texts.push(entry.headword, folded);
    for (let k = 0; k < KEYS.length; k++) {
      const list = entry.fields[KEYS[k]];
      if (list === undefined) continue;
      layout[(i - from) * KEYS.length + k] = list.length;
      for (let v = 0; v < list.length; v++) texts.push(list[v]);
    }
  }
  const lengths = new Uint32Array(texts.length);
  for (let t = 0; t < texts.length; t++) lengths[t] = texts[t].length;
  return { locale, count: entries.length, from, to, text: texts.join(""), lengths, layout };
}

/** Gives the builder the entries of one piece, and collects their headwords in `headwords`. */
export function addRequest(request: IndexRequest, builder: TextsBuilder, headwords: string[]): void {
  const { text, lengths, layout, from, to } = request;
  const lists = new Array<readonly string[] | undefined>(KEYS.length);
  let at = 0;
  let piece = 0;
  const next = () => text.slice(at, (at += lengths[piece++]));
  for (let i = from; i < to; i++) {
    headwords.push(next());
    const folded = next();
    for (let k = 0; k < KEYS.length; k++) {
      const length = layout[(i - from) * KEYS.length + k];
      if (length === 0) {
        lists[k] = undefined;
        continue;
      }
      const list: string[] = [];
      for (let v = 0; v < length; v++) list.push(next());
      lists[k] = list;
    }
    builder.add(i, folded, lists);
  }
}
