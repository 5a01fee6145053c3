// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import DictionaryPage from "@/components/DictionaryPage";
import {
  SMALL_DATA,
  cardWords,
  cards,
  installBrowserFakes,
  paneTitle,
  renderLoaded,
  selectedWord,
  storedList,
  stubData,
} from "./support";

const RECENT = "ostrel-dictionary-recent";

beforeEach(() => {
  installBrowserFakes();
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

function search(text: string) {
  fireEvent.change(screen.getByLabelText("Search dictionary"), { target: { value: text } });
}

async function settle() {
  await act(async () => {});
}

describe("loading", () => {
  it("requests all nine files at once, then shows every entry with the first selected and nothing made recent", async () => {
    const { requested } = stubData(SMALL_DATA);
    await renderLoaded();
    expect(requested).toHaveLength(9);
    expect(screen.getByText("7 results")).toBeTruthy();
    expect(cardWords()).toEqual(["apple", "apply", "banana", "\u1000\u101e\u1036", "fever", "river", "vote"]);
    expect(selectedWord()).toBe("apple");
    expect(paneTitle()).toBe("apple");
    expect(window.localStorage.getItem(RECENT)).toBeNull();
  });

  it("leaves only the broken file's dictionary empty", async () => {
    stubData({ ...SMALL_DATA, "cenglishtoostrel.json": { not: "an array" }, "geo.json": [null] });
    await renderLoaded();
    expect(cardWords()).toEqual(["\u1000\u101e\u1036", "fever", "vote"]);
    expect(selectedWord()).toBe("\u1000\u101e\u1036");
  });

  it("drops late results when taken down first, and a second set-up takes the finished files from the cache", async () => {
    const release: (() => void)[] = [];
    const requested: string[] = [];
    vi.stubGlobal("fetch", (path: string) => {
      requested.push(path);
      const name = path.replace(/^\/assets\//, "");
      const body = JSON.stringify((SMALL_DATA as Record<string, unknown>)[name] ?? []);
      return new Promise<Response>((resolve) => release.push(() => resolve(new Response(body))));
    });
    const errors = vi.spyOn(console, "error");
    const first = render(<DictionaryPage />);
    first.unmount();
    await act(async () => release.splice(0).forEach((answer) => answer()));
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();

    render(<DictionaryPage />);
    await screen.findByText("7 results");
    expect(requested).toHaveLength(9);
  });

  it("shows 0 results and the empty state when no file loads", async () => {
    stubData({});
    await renderLoaded();
    expect(screen.getByText("0 results")).toBeTruthy();
    expect(screen.getByText("No matching words")).toBeTruthy();
    expect(screen.getByText("Nothing to show")).toBeTruthy();
  });
});

describe("selection", () => {
  it("passes to the first visible result when a query hides the selection, and to none when nothing matches", async () => {
    stubData(SMALL_DATA);
    await renderLoaded();
    search("ban");
    await settle();
    expect(cardWords()).toEqual(["banana"]);
    expect(selectedWord()).toBe("banana");

    search("zzz");
    await settle();
    expect(cards()).toHaveLength(0);
    expect(screen.getByText("Nothing to show")).toBeTruthy();

    search("");
    await settle();
    expect(selectedWord()).toBe("apple");
    expect(window.localStorage.getItem(RECENT)).toBeNull();
  });

  it("selects the first visible result when a stored dictionary hides the first entry", async () => {
    stubData(SMALL_DATA);
    window.localStorage.setItem("ostrel-dictionary-source", "medical");
    await renderLoaded();
    expect(cardWords()).toEqual(["fever"]);
    expect(selectedWord()).toBe("fever");
    expect(screen.getByLabelText("Search dictionary").getAttribute("placeholder")).toBe("Search ostrel medical...");
  });
});

describe("recent words", () => {
  it("records card clicks only, most recent first, and moves a clicked card to the top of the recent view", async () => {
    stubData(SMALL_DATA);
    await renderLoaded();
    const [, apply, banana] = cards();
    fireEvent.click(banana);
    fireEvent.click(apply);
    expect(storedList(RECENT)).toEqual(["english-sgaw-1", "english-sgaw-2"]);
    expect(selectedWord()).toBe("apply");
    expect(document.querySelector(".definition-pane")?.classList.contains("definition-open")).toBe(true);

    fireEvent.click(screen.getByText("Recent"));
    expect(cardWords()).toEqual(["apply", "banana"]);
    fireEvent.click(cards()[1]);
    expect(cardWords()).toEqual(["banana", "apply"]);
    expect(storedList(RECENT)).toEqual(["english-sgaw-2", "english-sgaw-1"]);
  });

  it("keeps the first 49 others of an overlong stored list on the next click", async () => {
    stubData(SMALL_DATA);
    const stored = Array.from({ length: 60 }, (_, i) => `gone-${i}`);
    window.localStorage.setItem(RECENT, JSON.stringify(stored));
    await renderLoaded();
    fireEvent.click(cards()[2]);
    expect(storedList(RECENT)).toEqual(["english-sgaw-2", ...stored.slice(0, 49)]);
  });
});

describe("saved words", () => {
  it("saves and unsaves from the definition pane, with the count and the card's bookmark following", async () => {
    stubData(SMALL_DATA);
    window.localStorage.setItem("ostrel-dictionary-saved", JSON.stringify(["no-such-entry"]));
    await renderLoaded();
    const count = () => document.querySelector(".nav-count")?.textContent;
    expect(count()).toBe("1");

    fireEvent.click(screen.getByText("Save word"));
    expect(screen.getByText("Saved")).toBeTruthy();
    expect(count()).toBe("2");
    expect(storedList("ostrel-dictionary-saved")).toEqual(["no-such-entry", "english-sgaw-0"]);
    expect(cards()[0].querySelectorAll("svg")).toHaveLength(2);

    fireEvent.click(screen.getByText("Saved words"));
    expect(cardWords()).toEqual(["apple"]);
    fireEvent.click(screen.getByText("Saved"));
    await settle();
    expect(screen.getByText("No saved words yet")).toBeTruthy();
    expect(screen.getByText("Nothing to show")).toBeTruthy();
  });
});

describe("copy", () => {
  it("shows Copied for 1,600 ms after the first of two copies, and puts the entry's text on the clipboard", async () => {
    const { writeText } = installBrowserFakes();
    stubData(SMALL_DATA);
    await renderLoaded();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const copy = () => screen.getByText(/^Cop(y|ied)$/);

    await act(async () => fireEvent.click(copy()));
    expect(writeText).toHaveBeenCalledWith("apple\napple\nsgaw apple: a fruit");
    expect(copy().textContent).toBe("Copied");

    act(() => vi.advanceTimersByTime(1000));
    await act(async () => fireEvent.click(copy()));
    act(() => vi.advanceTimersByTime(599));
    expect(copy().textContent).toBe("Copied");
    act(() => vi.advanceTimersByTime(1));
    expect(copy().textContent).toBe("Copy");
  });

  it("turns back to Copy at once on a card click; the old timer later changes nothing visible", async () => {
    installBrowserFakes();
    stubData(SMALL_DATA);
    await renderLoaded();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await act(async () => fireEvent.click(screen.getByText("Copy")));
    expect(screen.getByText("Copied")).toBeTruthy();
    fireEvent.click(cards()[1]);
    expect(screen.getByText("Copy")).toBeTruthy();
    act(() => vi.advanceTimersByTime(2000));
    expect(screen.getByText("Copy")).toBeTruthy();
  });

  it("stays at Copy when the clipboard refuses, and when there is no clipboard", async () => {
    const { writeText } = installBrowserFakes();
    writeText.mockRejectedValue(new DOMException("denied", "NotAllowedError"));
    stubData(SMALL_DATA);
    await renderLoaded();
    await act(async () => fireEvent.click(screen.getByText("Copy")));
    expect(screen.getByText("Copy")).toBeTruthy();

    Object.defineProperty(navigator, "clipboard", { value: undefined, configurable: true });
    await act(async () => fireEvent.click(screen.getByText("Copy")));
    expect(screen.getByText("Copy")).toBeTruthy();
  });
});

describe("search bar", () => {
  it("follows the chosen dictionary in its placeholder and stores the choice", async () => {
    stubData(SMALL_DATA);
    await renderLoaded();
    fireEvent.click(screen.getByText("Geographical & Environmental", { selector: ".dictionary-nav-item" }));
    expect(screen.getByLabelText("Search dictionary").getAttribute("placeholder")).toBe("Search geographical & environmental...");
    expect(window.localStorage.getItem("ostrel-dictionary-source")).toBe("geo");
    expect(cardWords()).toEqual(["river"]);
  });

  it("shows the clear button for blanks without filtering by them, and clears without moving focus", async () => {
    stubData(SMALL_DATA);
    await renderLoaded();
    expect(document.querySelector("kbd")?.textContent).toBe("⌘ K");
    search("   ");
    await settle();
    expect(screen.getByText("7 results")).toBeTruthy();
    const clear = screen.getByLabelText("Clear search");
    fireEvent.click(clear);
    expect((screen.getByLabelText("Search dictionary") as HTMLInputElement).value).toBe("");
    expect(document.activeElement).not.toBe(screen.getByLabelText("Search dictionary"));
  });

  it("narrows candidate values to the chosen language", async () => {
    stubData(SMALL_DATA);
    await renderLoaded();
    search("\u1016\u103b\u102c\u1038");
    await settle();
    expect(cardWords()).toEqual(["fever"]);
    fireEvent.change(screen.getByLabelText("Search language"), { target: { value: "english" } });
    await settle();
    expect(cards()).toHaveLength(0);
    expect(screen.getByText("No matching words")).toBeTruthy();
  });
});

describe("result cards", () => {
  it("shows the word class and the first segment of the summary, and the dictionary's label", async () => {
    stubData(SMALL_DATA);
    await renderLoaded();
    const [apple] = cards();
    expect(apple.querySelector(".result-meta")?.textContent).toBe("noun sgaw apple");
    expect(apple.querySelector(".result-source")?.textContent).toBe("English – Sgaw Ostrel");
    const water = cards()[3];
    expect(water.querySelector(".result-meta")?.textContent).toBe("word water");
  });
});

describe("keyboard and dialogs", () => {
  it("focuses the search box on Ctrl+K or Meta+Shift+K without closing a dialog", async () => {
    stubData(SMALL_DATA);
    await renderLoaded();
    fireEvent.click(screen.getByText("Reading settings"));
    const input = screen.getByLabelText("Search dictionary");
    const ctrlK = fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    expect(ctrlK).toBe(false); // default prevented
    expect(document.activeElement).toBe(input);
    input.blur();
    fireEvent.keyDown(window, { key: "K", metaKey: true, shiftKey: true });
    expect(document.activeElement).toBe(input);
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(fireEvent.keyDown(window, { key: "k" })).toBe(true);
  });

  it("ignores a key event without a key value", async () => {
    stubData(SMALL_DATA);
    await renderLoaded();
    fireEvent.click(screen.getByText("About the dictionary"));
    const errors: unknown[] = [];
    const onError = (event: ErrorEvent) => errors.push(event.error);
    window.addEventListener("error", onError);
    window.dispatchEvent(Object.assign(new Event("keydown"), { ctrlKey: true }));
    window.removeEventListener("error", onError);
    expect(errors).toEqual([]);
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("closes both dialogs and the drawer with one Escape, and leaves the query alone", async () => {
    stubData(SMALL_DATA);
    await renderLoaded();
    search("app");
    fireEvent.click(screen.getByLabelText("Open navigation"));
    fireEvent.click(screen.getByText("Reading settings"));
    fireEvent.click(screen.getByText("About the dictionary"));
    expect(screen.getAllByRole("dialog")).toHaveLength(2);
    expect(document.querySelector(".sidebar")?.classList.contains("sidebar-open")).toBe(true);
    expect(document.querySelector(".scrim")).not.toBeNull();

    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryAllByRole("dialog")).toHaveLength(0);
    expect(document.querySelector(".sidebar")?.classList.contains("sidebar-open")).toBe(false);
    expect(document.querySelector(".scrim")).toBeNull();
    expect((screen.getByLabelText("Search dictionary") as HTMLInputElement).value).toBe("app");
  });

  it("closes on a press on the backdrop, not on a press inside the box", async () => {
    stubData(SMALL_DATA);
    await renderLoaded();
    fireEvent.click(screen.getByText("About the dictionary"));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("Version 1.7.0")).toBeTruthy();
    fireEvent.mouseDown(dialog);
    fireEvent.mouseDown(within(dialog).getByText("Version 1.7.0"));
    expect(screen.queryByRole("dialog")).not.toBeNull();
    fireEvent.mouseDown(document.querySelector(".modal-backdrop") as Element, { button: 2 });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("steps the text size within its bounds and changes the theme while staying open", async () => {
    stubData(SMALL_DATA);
    window.localStorage.setItem("ostrel-dictionary-font-size", "15.5");
    await renderLoaded();
    fireEvent.click(screen.getByText("Reading settings"));
    const minus = screen.getByLabelText("Decrease text size") as HTMLButtonElement;
    const plus = screen.getByLabelText("Increase text size") as HTMLButtonElement;
    expect(screen.getByText("15.5px")).toBeTruthy();
    fireEvent.click(minus);
    expect(screen.getByText("14.5px")).toBeTruthy();
    expect(minus.disabled).toBe(false);
    fireEvent.click(minus);
    expect(screen.getByText("14px")).toBeTruthy();
    expect(minus.disabled).toBe(true);
    expect(window.localStorage.getItem("ostrel-dictionary-font-size")).toBe("14");
    for (let i = 0; i < 14; i++) fireEvent.click(plus);
    expect(screen.getByText("28px")).toBeTruthy();
    expect(plus.disabled).toBe(true);

    const root = document.querySelector("main") as HTMLElement;
    expect(root.style.getPropertyValue("--reading-size")).toBe("28px");
    fireEvent.click(screen.getByText("Bold"));
    expect(root.className).toBe("app-shell theme-bold");
    expect(root.style.getPropertyValue("--paper")).toBe("#080a0f");
    expect(window.localStorage.getItem("ostrel-dictionary-theme")).toBe("bold");
    expect(screen.getByText("Bold").classList.contains("selected")).toBe(true);
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("keeps the drawer open when a dialog is opened from it; a library button closes it", async () => {
    stubData(SMALL_DATA);
    await renderLoaded();
    fireEvent.click(screen.getByLabelText("Open navigation"));
    fireEvent.click(screen.getByText("About the dictionary"));
    expect(document.querySelector(".sidebar-open")).not.toBeNull();
    fireEvent.click(screen.getByLabelText("Close"));
    fireEvent.click(screen.getByText("Recent"));
    expect(document.querySelector(".sidebar-open")).toBeNull();
  });
});

describe("narrow-screen definition view", () => {
  it("opens on a card click, survives a library button, closes on a dictionary button or Results", async () => {
    stubData(SMALL_DATA);
    await renderLoaded();
    const pane = () => document.querySelector(".definition-pane") as HTMLElement;
    expect(pane().classList.contains("definition-open")).toBe(false);
    fireEvent.click(cards()[0]);
    fireEvent.click(screen.getByText("Browse dictionary"));
    expect(pane().classList.contains("definition-open")).toBe(true);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(pane().classList.contains("definition-open")).toBe(true);

    search("zzz");
    await settle();
    expect(pane().classList.contains("definition-open")).toBe(false);
    search("");
    await settle();
    expect(pane().classList.contains("definition-open")).toBe(true);

    fireEvent.click(screen.getByText("Results"));
    expect(pane().classList.contains("definition-open")).toBe(false);
    fireEvent.click(cards()[0]);
    fireEvent.click(screen.getByText("All dictionaries", { selector: "button" }));
    expect(pane().classList.contains("definition-open")).toBe(false);
  });
});
