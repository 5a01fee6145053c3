// Writes records in the layout of the shipped files: one member to a line,
// CR LF line ends, records indented by two spaces and members by four, a blank
// after each colon, and only the escapes \r, \n, \" and \\.
import type { GenRecord, MemberValue } from "./record";

const CRLF = "\r\n";

const NEEDS_ESCAPE = /["\\\u0000-\u001f]/;
const ESCAPES: Readonly<Record<string, string>> = { '"': '\\"', "\\": "\\\\", "\r": "\\r", "\n": "\\n" };

export function escapeJsonString(text: string): string {
  if (!NEEDS_ESCAPE.test(text)) return text;
  return text.replace(/["\\\u0000-\u001f]/g, (c) => {
    const rep = ESCAPES[c];
    if (rep === undefined) throw new Error(`control character U+${c.charCodeAt(0).toString(16)} has no escape in this layout`);
    return rep;
  });
}

function formatValue(value: MemberValue): string {
  if (value === null) return "null";
  if (typeof value === "number") {
    if (!Number.isSafeInteger(value) || value < 0) throw new Error(`unexpected number ${value}`);
    return String(value);
  }
  return `"${escapeJsonString(value)}"`;
}

export function formatRecord(record: GenRecord): string {
  const lines = record.map(([name, value]) => `    "${escapeJsonString(name)}": ${formatValue(value)}`);
  return `  {${CRLF}${lines.join("," + CRLF)}${CRLF}  }`;
}

/** The whole file from its records, each already written by `formatRecord`. */
export function joinRecords(written: readonly string[]): string {
  if (written.length === 0) return "[]";
  return `[${CRLF}${written.join("," + CRLF)}${CRLF}]`;
}
