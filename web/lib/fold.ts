/**
 * The one fold that makes a query and a stored value comparable.
 *
 * The Sgaw Ostrel files write U+1065 U+103A where the Pwo and Burmese files
 * write U+102C U+103A; after the fold both read as the latter. The order of
 * the steps matters: normalising first can move a dot below (U+1037) in front
 * of an asat, which splits the pair so that it is no longer replaced.
 */
const SGAW_PAIR = "\u1065\u103A";
const COMMON_PAIR = "\u102C\u103A";

/**
 * The only characters whose lower case depends on the locale (the Turkish,
 * Azerbaijani and Lithuanian rules): I, J, Ì, Í, Ĩ, Į, İ and the combining
 * dot above. A text without them lowers the same in every locale, and the
 * locale-free lowering is many times faster on the page's Myanmar text.
 */
const LOCALE_SENSITIVE = /[IJ\u00CC\u00CD\u0128\u012E\u0130\u0307]/;

function lower(text: string, sensitive = LOCALE_SENSITIVE.test(text)): string {
  // No locale argument on purpose: the page folds in the user's own locale,
  // so a Turkish user's capital I matches their dotless i.
  return sensitive ? text.toLocaleLowerCase() : text.toLowerCase();
}

const SGAW_PAIRS = /\u1065\u103A/g;

/** Every step in full, for text with characters beyond Latin-1 and the Myanmar block. */
function foldFully(text: string): string {
  let composed = text.normalize("NFC");
  if (composed.includes(SGAW_PAIR)) composed = composed.replace(SGAW_PAIRS, COMMON_PAIR);
  return lower(composed).trim();
}

/** The combining class of the Myanmar marks that have one (dot below, virama, asat, U+108D), else 0. */
function markClass(code: number): number {
  if (code === 0x1037) return 7;
  if (code === 0x1039 || code === 0x103a) return 9;
  return code === 0x108d ? 220 : 0;
}

/** The white space of trim() that can stand in Latin-1 text. */
function isLatin1Space(code: number): boolean {
  return (code >= 0x09 && code <= 0x0d) || code === 0x20 || code === 0xa0;
}

/** The text trimmed, or the text itself where its ends are not Latin-1 white space. */
function trimmed(text: string): string {
  const last = text.length - 1;
  return last >= 0 && (isLatin1Space(text.charCodeAt(0)) || isLatin1Space(text.charCodeAt(last))) ? text.trim() : text;
}

/**
 * Anything in a text that makes one of the steps below do something: a
 * Latin-1 capital, a character beyond Latin-1 and the Myanmar block, the Sgaw
 * pair, and the Myanmar sequences that composition joins (U+1025 U+102E) or
 * reordering swaps (a dot below after a virama, an asat or U+108D; a virama
 * or an asat after U+108D). Most of the page's values hold none of them, and
 * the engine's compiled search for them is faster than the pass below over
 * the two-byte Myanmar text; a text with one of them takes that pass.
 */
const NEEDS_A_STEP =
  /[A-Z\u00C0-\u00D6\u00D8-\u00DE]|[^\u0000-\u00FF\u1000-\u109F]|\u1065\u103A|[\u1039\u103A\u108D]\u1037|\u108D[\u1039\u103A]|\u1025\u102E/;

/**
 * Nearly every text of the page is Latin-1 or Myanmar script, where each step
 * can be told in advance to change nothing: Latin-1 is already composed, and
 * within the Myanmar block composition only joins U+1025 U+102E and
 * reordering only swaps two marks side by side whose combining classes are
 * out of order; neither has letter case. One pass over such a text finds
 * which steps it needs, and a text that needs none is returned as it is (no
 * copy, and the web view's lower-casing of two-byte text is slow even where
 * it changes nothing). Anything else takes every step.
 */
export function foldText(text: string): string {
  if (!NEEDS_A_STEP.test(text)) return trimmed(text);
  let cased = false;
  let sensitive = false;
  let pair = false;
  let compose = false;
  let previous = 0;
  let previousClass = 0;
  for (let k = 0; k < text.length; k++) {
    const code = text.charCodeAt(k);
    let currentClass = 0;
    if (code < 0x100) {
      // A to Z, and the Latin-1 capitals À to Þ but for the multiplication sign.
      if ((code >= 0x41 && code <= 0x5a) || (code >= 0xc0 && code <= 0xde && code !== 0xd7)) {
        cased = true;
        // The locale-sensitive capitals within Latin-1: I, J, Ì and Í.
        if (code === 0x49 || code === 0x4a || code === 0xcc || code === 0xcd) sensitive = true;
      }
    } else if (code >= 0x1000 && code < 0x10a0) {
      currentClass = markClass(code);
      if ((currentClass !== 0 && currentClass < previousClass) || (code === 0x102e && previous === 0x1025)) compose = true;
      else if (code === 0x103a && previous === 0x1065) pair = true;
    } else {
      return foldFully(text);
    }
    previous = code;
    previousClass = currentClass;
  }
  let folded = text;
  if (compose) {
    // Composition and reordering keep the text within Latin-1 and the Myanmar block.
    folded = folded.normalize("NFC");
    pair = folded.includes(SGAW_PAIR);
  }
  if (pair) folded = folded.replace(SGAW_PAIRS, COMMON_PAIR);
  if (cased) folded = lower(folded, sensitive);
  return trimmed(folded);
}
