import { describe, expect, it } from "vitest";
import { slotTexts, userLabel } from "./account";

describe("userLabel", () => {
  it.each([
    [{ name: " Asha Rao ", email: "a@b.c" }, "Asha Rao"],
    [{ email: "a@b.c" }, "a@b.c"],
    [{ name: "", email: 5 }, "Signed in"],
    [null, ""],
  ])("%j -> %s", (user, label) => expect(userLabel(user as Record<string, unknown> | null)).toBe(label));
});

describe("slotTexts", () => {
  it("keeps texts and text members, as text, in order", () => {
    expect(
      slotTexts({ banner: "<b>New</b> rates", notice: { text: "Maintenance at 10 pm" }, tip: { message: "Tip" }, n: 5, list: ["x"], blank: " " }),
    ).toEqual([
      { key: "banner", text: "<b>New</b> rates" },
      { key: "notice", text: "Maintenance at 10 pm" },
      { key: "tip", text: "Tip" },
    ]);
  });
  it.each([[null], [[]], ["text"], [undefined]])("nothing from %j", (slots) => expect(slotTexts(slots)).toEqual([]));
});
