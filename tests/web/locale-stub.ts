import { vi } from "vitest";

/**
 * Makes `toLocaleLowerCase()` without arguments behave as under the given
 * default locale, as the page would in a browser set to that language.
 * Returns the function that undoes it.
 */
export function stubDefaultLowerCaseLocale(locale: string): () => void {
  const original = String.prototype.toLocaleLowerCase;
  const spy = vi
    .spyOn(String.prototype, "toLocaleLowerCase")
    .mockImplementation(function (this: string, locales?: Intl.LocalesArgument) {
      return original.call(this, locales ?? locale);
    });
  return () => spy.mockRestore();
}
