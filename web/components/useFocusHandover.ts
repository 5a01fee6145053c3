import { useLayoutEffect, useRef, type FocusEvent, type RefObject } from "react";

/**
 * Keeps the keyboard focus in the result list when a new list replaces the
 * card that held it. Without this the focus falls to the page's body with the
 * card, and the keys meant for the list (End, the arrows) act on nothing. It
 * passes to the new list's selected card, or to its first; the list does not
 * scroll for it. Focus that left the list on purpose is not brought back.
 *
 * Returns the focus handler for the list.
 */
export function useFocusHandover(
  listRef: RefObject<HTMLElement | null>,
  cards: unknown,
): (event: FocusEvent<HTMLElement>) => void {
  const held = useRef<Element | null>(null);

  useLayoutEffect(() => {
    const card = held.current;
    const list = listRef.current;
    if (card === null || card.isConnected || list === null) return;
    held.current = null;
    const active = document.activeElement;
    if (active !== null && active !== document.body) return;
    const next = list.querySelector<HTMLElement>(".result-card.selected") ?? list.querySelector<HTMLElement>(".result-card");
    next?.focus({ preventScroll: true });
  }, [cards, listRef]);

  return (event) => {
    held.current = event.target.classList.contains("result-card") ? event.target : null;
  };
}
