// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { DefinitionPane, type DefinitionPaneProps } from "@/components/DefinitionPane";
import { DICTIONARY_SOURCES, buildEntry, type DictionaryEntry, type DictionaryId } from "@/lib/sources";

afterEach(cleanup);

function entry(sourceId: DictionaryId, record: Record<string, unknown>): DictionaryEntry {
  const source = DICTIONARY_SOURCES.find((row) => row.id === sourceId);
  if (!source) throw new Error(sourceId);
  return buildEntry(source, record, 0);
}

const noop = () => {};

function renderPane(props: Partial<DefinitionPaneProps>) {
  return render(
    <DefinitionPane
      selectedEntry={null}
      saved={false}
      copied={false}
      mobileDefinitionOpen={false}
      hasVisibleResults={false}
      onCopy={noop}
      onToggleSaved={noop}
      onBack={noop}
      {...props}
    />,
  );
}

function rows(container: HTMLElement): string[] {
  return Array.from(container.querySelectorAll(".translations > section")).map(
    (row) => `${row.className}|${row.querySelector("p")?.textContent}|${row.querySelector("div")?.textContent}`,
  );
}

describe("definition pane", () => {
  it("lists the translations in their order, the Ostrel ones featured, under the title and badge", () => {
    const governance = entry("governance", { word: "head", word_english: "chief", meaning: "def", english_meaning: "en def" });
    const { container } = renderPane({ selectedEntry: governance });
    expect(rows(container)).toEqual([
      "translation|English|chief",
      "translation featured|Sgaw Ostrel|head",
      "translation|Ostrel Meaning|def",
      "translation|English Meaning|en def",
    ]);
    expect(container.querySelector(".word-title h2")?.textContent).toBe("head");
    expect(container.querySelector(".dictionary-badge")?.textContent).toBe("Dudazavova Governance Book");
    expect(container.querySelector(".source span")?.textContent).toBe("Dudazavova governance terms");
  });

  it("shows the pronunciation between slashes, and the word class alone without one", () => {
    const withIt = renderPane({ selectedEntry: entry("english-sgaw", { word: "apple", verb: "noun", const: "ap-pl" }) });
    expect(withIt.container.querySelector(".word-title p")?.textContent).toBe("noun / ap-pl /");
    cleanup();
    const without = renderPane({ selectedEntry: entry("english-sgaw", { word: "apple", verb: "noun" }) });
    expect(without.container.querySelector(".word-title p")?.innerHTML).toBe("<i>noun</i>");
  });

  it("keeps an empty translations area, and an example box for a translation alone", () => {
    const east = entry("east-pwo", { "English Example": "It rains." });
    const { container } = renderPane({ selectedEntry: east });
    expect(container.querySelector(".translations")?.children).toHaveLength(0);
    const example = container.querySelector(".example");
    expect(example?.querySelector("p")?.textContent).toBe("Example");
    expect(example?.querySelector("blockquote")).toBeNull();
    expect(example?.querySelector("span")?.textContent).toBe("It rains.");
  });

  it("has no example box without an example", () => {
    const { container } = renderPane({ selectedEntry: entry("thesaurus", { word: "w" }) });
    expect(container.querySelector(".example")).toBeNull();
  });

  it.each([
    [{ copied: true, saved: true }, ["Copied", "Saved"], "save-button saved"],
    [{ copied: false, saved: false }, ["Copy", "Save word"], "save-button"],
  ])("labels its actions for %o", (state, labels, savedClass) => {
    const { container } = renderPane({ selectedEntry: entry("thesaurus", { word: "w" }), ...state });
    const buttons = Array.from(container.querySelectorAll(".definition-actions button"));
    expect(buttons.map((button) => button.textContent)).toEqual(labels);
    expect(buttons[1].className).toBe(savedClass);
  });

  it.each([
    [true, "Select a word", "Choose a result to see translations and definitions."],
    [false, "Nothing to show", "Change your search or dictionary filter."],
  ])("with nothing selected and visible results %s reads %s", (hasVisibleResults, title, text) => {
    const { container } = renderPane({ hasVisibleResults, mobileDefinitionOpen: true });
    expect(container.querySelector(".no-selection h2")?.textContent).toBe(title);
    expect(container.querySelector(".no-selection p")?.textContent).toBe(text);
    expect(container.querySelector(".no-selection img")?.getAttribute("loading")).toBe("lazy");
    expect(container.querySelector(".definition-pane")?.className).toBe("definition-pane");
  });
});
