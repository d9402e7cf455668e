// The window's request types against the bridge's declared body schemas (printed by the
// route_schemas program), and the check itself against types that disagree in each way.
import { execFileSync } from "node:child_process";
import { strict as assert } from "node:assert";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { disagreements } from "./schemaCheck.mjs";

const here = dirname(fileURLToPath(import.meta.url));

test("the window's request types agree with the bridge's body schemas", async () => {
  const program = process.env.OV_ROUTE_SCHEMAS;
  assert.ok(program, "OV_ROUTE_SCHEMAS names the route_schemas program (CTest sets it)");
  const schemas = JSON.parse(execFileSync(program, { encoding: "utf8" }));
  assert.ok(schemas["POST /api/import"], "the bridge declares the import's body");
  assert.deepEqual(await disagreements(schemas, join(here, "../../src/api/types.ts")), []);
});

const text = { kind: "text", nullable: false };
const field = (name, type, required = false) => ({ name, required, type });
const record = (...fields) => ({ kind: "record", nullable: false, fields });
const SCHEMAS = {
  "POST /a": record(
    field("name", text, true),
    field("dryRun", { kind: "boolean", nullable: false }),
    field("parent", text),
    field("rows", { kind: "list", nullable: false, item: record(field("srNo", { kind: "integer", nullable: false }, true), field("note", text)) }),
    field("mapping", { kind: "map", nullable: false, item: record(field("include", { kind: "boolean", nullable: true })) }),
  ),
  "POST /c": record(
    field("name", text, true),
    field("tags", { kind: "list", nullable: false, item: text }),
    field("when", { ...text, nullable: true }),
    field("meta", { kind: "object", nullable: false }),
  ),
  "POST /unused": record(field("anything", text, true)),
};

test("each way of disagreeing is named by its route and member", async () => {
  const found = await disagreements(SCHEMAS, join(here, "fixtures/disagreeing.ts"));
  const named = found.map((line) => line.slice(0, line.indexOf(": Type")));
  assert.deepEqual(named.sort(), [
    "POST /a.dryRun: of a type the bridge refuses",
    "POST /a.mapping{}: a member the bridge does not read",
    "POST /a.name: required by the bridge",
    "POST /a.parent: of a type the bridge refuses",
    "POST /a.rows: of a type the bridge refuses",
    "POST /a.rows[]: a member the bridge does not read",
    "POST /a.rows[].srNo: of a type the bridge refuses",
    "POST /a: a member the bridge does not read",
    "RequestBodies: a route without a declared body",
  ].sort());
  assert.ok(found.some((line) => line.includes('notInSchema: "nickname"')), found.join("\n"));
});
