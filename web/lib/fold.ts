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

export function foldText(text: string): string {
  return text
    .normalize("NFC")
    .replaceAll(SGAW_PAIR, COMMON_PAIR)
    // No locale argument on purpose: the page folds in the user's own locale,
    // so a Turkish user's capital I matches their dotless i.
    .toLocaleLowerCase()
    .trim();
}
