// Writes records in the layout of the shipped files: one member to a line,
// CR LF line ends, records indented by two spaces and members by four, a blank
// after each colon, and only the escapes \r, \n, \" and \\.
import type { GenRecord, MemberValue } from "./record";

const CRLF = "\r\n";

export function escapeJsonString(text: string): string {
  let out = "";
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    let rep: string | undefined;
    if (c === 0x22) rep = '\\"';
    else if (c === 0x5c) rep = "\\\\";
    else if (c === 0x0d) rep = "\\r";
    else if (c === 0x0a) rep = "\\n";
    else if (c < 0x20) throw new Error(`control character U+${c.toString(16)} has no escape in this layout`);
    if (rep !== undefined) {
      out += text.slice(start, i) + rep;
      start = i + 1;
    }
  }
  return start === 0 ? text : out + text.slice(start);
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

export function formatFile(records: readonly GenRecord[]): string {
  return joinRecords(records.map(formatRecord));
}
