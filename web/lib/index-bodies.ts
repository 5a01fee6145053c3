import { collationWork } from "./collation";
import { decodeBody, entriesOf, parseRecords } from "./file-records";
import { foldText } from "./fold";
import { KEYS, TextsBuilder, type FoldedTexts } from "./search-index";
import { DICTIONARY_SOURCES, type DictionaryEntry } from "./sources";
import type { SearchFields } from "./search-fields";

/*
 * The search's index made from the data files' bodies, in the index worker:
 * each body is built into entries as it arrives, with the page's own code, and
 * once the page names the files of its joined list the folded texts and the
 * collation order are made over them, as the page's thread would make them.
 */

/** The files of the page's joined list, in its order, each with its number of entries. */
export interface JoinedFile {
  readonly file: string;
  readonly count: number;
}

export interface JoinRequest {
  readonly files: readonly JoinedFile[];
  /** The page's resolved locale, for the collation. */
  readonly locale: string;
  /** LOCALE_PROBE lowered on the page, to find out whether the fold lowers here as there. */
  readonly lowered: string;
}

/**
 * The characters whose lower case differs between locales, alone and before
 * an accent. A fold in a thread whose default locale lowers them otherwise
 * would give other values than the page's.
 */
export const LOCALE_PROBE = "I J \u00CC \u00CD \u0128 \u012E \u0130 \u0307 I\u0300 J\u0301 \u012E\u0303";

/** What the index needs of one entry; the rest of it is left behind once the file is built. */
interface Searched {
  readonly headword: string;
  readonly folded: string;
  readonly fields: SearchFields;
}

/** The built files by name; a file whose body failed is not there. */
export type BuiltFiles = Map<string, readonly Searched[]>;

/** Builds one body into `built`; a body that fails to decode, parse or build leaves nothing. */
export function takeBody(built: BuiltFiles, file: string, body: ArrayBuffer): void {
  const source = DICTIONARY_SOURCES.find((row) => row.file === file);
  if (source === undefined) return;
  let entries: DictionaryEntry[];
  try {
    entries = entriesOf(source, parseRecords(decodeBody(body), file));
  } catch {
    return;
  }
  built.set(
    file,
    entries.map(({ headword, fields }) => ({ headword, folded: foldText(headword), fields })),
  );
}

export interface BodiesIndex {
  readonly texts: FoldedTexts;
  readonly collated: Int32Array;
}

/**
 * The folded texts and collation order of the joined list, or undefined when
 * the built files do not agree with it (a file missing, another count) or the
 * fold here differs from the page's. `onTexts` hears of the texts first.
 */
export function joinBodies(built: BuiltFiles, request: JoinRequest, onTexts?: (texts: FoldedTexts) => void): BodiesIndex | undefined {
  if (LOCALE_PROBE.toLocaleLowerCase() !== request.lowered) return undefined;
  const parts: (readonly Searched[])[] = [];
  for (const { file, count } of request.files) {
    const part = built.get(file);
    if (part === undefined || part.length !== count) return undefined;
    parts.push(part);
  }
  const count = parts.reduce((sum, part) => sum + part.length, 0);
  const builder = new TextsBuilder(count);
  const headwords = new Array<string>(count);
  const lists = new Array<readonly string[] | undefined>(KEYS.length);
  let i = 0;
  for (const part of parts) {
    for (const entry of part) {
      for (let k = 0; k < KEYS.length; k++) lists[k] = entry.fields[KEYS[k]];
      builder.add(i, entry.folded, lists);
      headwords[i++] = entry.headword;
    }
  }
  built.clear();
  const texts = builder.finish();
  onTexts?.(texts);
  return { texts, collated: collateAll(headwords, request.locale) };
}

/** Positions of the headwords by the collation of `locale`, ties in position order, made in one go. */
export function collateAll(headwords: readonly string[], locale: string): Int32Array {
  const work = collationWork(headwords, new Intl.Collator(locale).compare);
  let step = work.next();
  while (!step.done) step = work.next();
  return step.value;
}
