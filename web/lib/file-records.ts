import { buildEntry, type DictionaryEntry, type DictionarySource } from "./sources";

/*
 * A data file's body to its entries, the same on the page's thread and in the
 * index worker, so that both ends make the same entries from the same bytes.
 */

/** A body's records; throws when it is not JSON or not an array. `parsed` is told between the two checks. */
export function parseRecords(text: string, file: string, parsed?: () => void): unknown[] {
  const records: unknown = JSON.parse(text);
  parsed?.();
  if (!Array.isArray(records)) throw new Error(`${file} does not contain a JSON array`);
  return records;
}

/** Every element of a file as an entry, in array order; a null element costs the whole file. */
export function entriesOf(source: DictionarySource, records: readonly unknown[]): DictionaryEntry[] {
  const entries = new Array<DictionaryEntry>(records.length);
  for (let position = 0; position < records.length; position += 1) {
    const record: unknown = records[position];
    if (record === null) throw new Error(`${source.file} holds a null record at ${position}`);
    entries[position] = buildEntry(source, record, position);
  }
  return entries;
}

/** The body as UTF-8 whatever the headers say, as Response.text() reads it (a leading BOM dropped). */
export function decodeBody(body: ArrayBuffer): string {
  return new TextDecoder().decode(body);
}
