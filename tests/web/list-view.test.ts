import { describe, expect, it } from "vitest";
import {
  MAX_STEP_CARDS,
  MIN_STEP_CARDS,
  STEP_BUDGET_MS,
  STEP_CARDS,
  UNMEASURED,
  UNMEASURED_CARDS,
  cardsToFill,
  measuredView,
  nextStep,
  restHeight,
  scrollsByKey,
  sizedStep,
} from "@/lib/list-view";

const box = (top: number, bottom: number) => ({ top, bottom });

describe("cards that fill a list", () => {
  it.each([
    ["nothing measured", UNMEASURED, UNMEASURED_CARDS],
    ["a step but no visible part", { reach: 0, stride: 84 }, UNMEASURED_CARDS],
    ["a visible part but no step", { reach: 400, stride: 0 }, UNMEASURED_CARDS],
    ["an exact number of steps", { reach: 420, stride: 84 }, 6],
    ["a cut card", { reach: 421, stride: 84 }, 7],
    ["less than one card", { reach: 10, stride: 84 }, 2],
  ])("%s", (_, view, expected) => {
    expect(cardsToFill(view)).toBe(expected);
  });
});

describe("the measured view of a list", () => {
  it.each([
    // A list that scrolls itself ends at its own edge, its scroll offset added.
    ["scrolling itself", box(100, 500), 0, 800, 400],
    ["scrolling itself, scrolled", box(100, 500), 250, 800, 650],
    // A list that scrolls with the document ends at the viewport's edge, however far it is scrolled.
    ["scrolling with the document", box(100, 9000), 0, 600, 500],
    ["scrolled with the document", box(-700, 8200), 0, 600, 1300],
  ])("reaches to the lower edge of what shows: %s", (_, list, scrollTop, viewport, reach) => {
    expect(measuredView(list, scrollTop, viewport, [], UNMEASURED).reach).toBe(reach);
  });

  it.each([
    ["two cards: their step", [box(0, 77), box(84, 161)], 0, 84],
    ["one card: its height", [box(0, 77)], 0, 77],
    ["no card: the step seen before", [], 90, 90],
    ["a larger step than before: the smaller one", [box(0, 100), box(107, 207)], 84, 84],
    ["a smaller step than before", [box(0, 60), box(66, 126)], 84, 66],
  ])("takes the step of cards from %s", (_, cards, seen, stride) => {
    expect(measuredView(box(0, 400), 0, 800, cards, { reach: 0, stride: seen }).stride).toBe(stride);
  });
});

describe("the next step of a list", () => {
  it.each([
    ["a step more", 24, 250, STEP_CARDS, 24 + STEP_CARDS],
    ["the last, shorter step", 240, 250, STEP_CARDS, 250],
    ["a list already whole", 250, 250, STEP_CARDS, 250],
    ["a list shorter than it shows: none taken away", 30, 20, STEP_CARDS, 30],
    ["a step of no cards: one all the same", 5, 10, 0, 6],
    ["a fractional step: its whole part", 5, 10, 2.7, 7],
  ])("%s", (_, shown, total, step, expected) => {
    expect(nextStep(shown, total, step)).toBe(expected);
  });
});

describe("the size of a list's next step", () => {
  it.each([
    ["on the budget: the same", 48, STEP_BUDGET_MS, 48],
    ["twice the budget: half", 48, 2 * STEP_BUDGET_MS, 24],
    ["a third more than the budget: the cards that fit, rounded down", 48, (4 / 3) * STEP_BUDGET_MS, 36],
    ["half the budget: twice", 48, STEP_BUDGET_MS / 2, 96],
    ["a tenth of the budget: no more than twice", 48, STEP_BUDGET_MS / 10, 96],
    ["no time at all: twice", 48, 0, 96],
    ["quick at the largest step: the largest", MAX_STEP_CARDS, 1, MAX_STEP_CARDS],
    ["far too slow: the smallest", 48, 1000, MIN_STEP_CARDS],
    ["a negative time: the same", 48, -3, 48],
    ["no number: the same", 48, Number.NaN, 48],
    ["an endless time: the same", 48, Number.POSITIVE_INFINITY, 48],
  ])("%s", (_, step, tookMs, expected) => {
    expect(sizedStep(step, tookMs)).toBe(expected);
  });
});

describe("the height held for the cards still to come", () => {
  it.each([
    ["rest cards one stride apart", 244, 97, 244 * 97],
    ["no card to come", 0, 97, 0],
    ["no card measured yet", 244, 0, 0],
    ["a stride that cannot be right", 244, Number.NaN, 0],
    ["an endless stride", 244, Number.POSITIVE_INFINITY, 0],
  ])("%s", (_, rest, stride, expected) => {
    expect(restHeight(rest, stride)).toBe(expected);
  });
});

describe("keys that scroll", () => {
  it.each([
    ["End", false, true],
    ["Home", false, true],
    ["PageDown", false, true],
    ["PageUp", false, true],
    ["ArrowDown", false, true],
    ["ArrowUp", false, true],
    [" ", false, true],
    ["End", true, false],
    [" ", true, false],
    ["a", false, false],
    ["Tab", false, false],
    [undefined, false, false],
  ])("%j, in a field: %s, scrolls: %s", (key, inField, expected) => {
    expect(scrollsByKey(key, inField)).toBe(expected);
  });
});
