// What node gives a script and the jsc shell does not: process, console, and
// Buffer.byteLength. The runner's banner sets jscEnv (the variables it passes
// on) and jscScript on the global object.
declare function print(...values: unknown[]): void;

const shell = globalThis as { arguments?: readonly string[]; jscEnv?: Record<string, string>; jscScript?: string };

// The words after "--" on the shell's command line.
const shellArguments: readonly string[] = shell.arguments ?? [];

export const process = {
  argv: ["jsc", shell.jscScript ?? "", ...shellArguments],
  env: shell.jscEnv ?? {},
};

export const console = {
  log: (...values: unknown[]) => print(...values),
  error: (...values: unknown[]) => print(...values),
};

/** The UTF-8 length of a text, as Buffer.byteLength gives it. */
function utf8Length(text: string): number {
  let bytes = 0;
  for (let k = 0; k < text.length; k++) {
    const code = text.charCodeAt(k);
    if (code < 0x80) bytes += 1;
    else if (code < 0x800) bytes += 2;
    else if (code >= 0xd800 && code < 0xdc00 && k + 1 < text.length) {
      bytes += 4;
      k++;
    } else bytes += 3;
  }
  return bytes;
}

export const Buffer = { byteLength: utf8Length };
