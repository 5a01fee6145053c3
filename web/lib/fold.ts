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

/** Anything beyond Latin-1. Text in Latin-1 alone is already in NFC and holds no Myanmar pair. */
const BEYOND_LATIN1 = /[^\u0000-\u00FF]/;

export function foldText(text: string): string {
  let composed = text;
  // Both steps are skipped where they cannot change anything: most of the
  // page's English text, and Myanmar text without the Sgaw pair.
  if (BEYOND_LATIN1.test(text)) {
    composed = text.normalize("NFC");
    if (composed.includes(SGAW_PAIR)) composed = composed.replaceAll(SGAW_PAIR, COMMON_PAIR);
  }
  // No locale argument on purpose: the page folds in the user's own locale,
  // so a Turkish user's capital I matches their dotless i.
  const lowered = LOCALE_SENSITIVE.test(composed) ? composed.toLocaleLowerCase() : composed.toLowerCase();
  return lowered.trim();
}
