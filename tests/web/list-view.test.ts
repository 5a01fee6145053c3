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
    ["on the budget: the same", 16, STEP_BUDGET_MS, 16],
    ["twice the budget: half", 16, 2 * STEP_BUDGET_MS, 8],
    ["a third more than the budget: the cards that fit, rounded down", 16, (4 / 3) * STEP_BUDGET_MS, 12],
    ["half the budget: twice", 16, STEP_BUDGET_MS / 2, 32],
    ["a tenth of the budget: no more than twice", 16, STEP_BUDGET_MS / 10, 32],
    ["no time at all: twice", 16, 0, 32],
    ["quick at the largest step: the largest", MAX_STEP_CARDS, 1, MAX_STEP_CARDS],
    ["far too slow: the smallest", 16, 1000, MIN_STEP_CARDS],
    ["a negative time: the same", 16, -3, 16],
    ["no number: the same", 16, Number.NaN, 16],
    ["an endless time: the same", 16, Number.POSITIVE_INFINITY, 16],
  ])("%s", (_, step, tookMs, expected) => {
    expect(sizedStep(step, tookMs)).toBe(expected);
  });
});
