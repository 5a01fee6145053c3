// The nine sample data files, in the order of the dictionaries.
import { buildFile } from "./build";
import type { BuiltFile } from "./build";
import * as englishSgaw from "./files/english-sgaw";
import * as sgawEnglish from "./files/sgaw-english";
import * as eastPwo from "./files/east-pwo";
import * as westPwo from "./files/west-pwo";
import * as thesaurus from "./files/thesaurus";
import * as termLists from "./files/term-lists";
import * as governance from "./files/governance";

export function generateDataFiles(): BuiltFile[] {
  return [
    buildFile(englishSgaw.plan()),
    buildFile(sgawEnglish.plan()),
    buildFile(eastPwo.plan()),
    buildFile(westPwo.plan()),
    buildFile(thesaurus.plan()),
    ...termLists.TERM_LISTS.map((shape) => buildFile(termLists.plan(shape))),
    buildFile(governance.plan()),
  ];
}
