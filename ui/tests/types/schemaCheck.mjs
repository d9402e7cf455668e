// Holds the window's request types (RequestBodies in src/api/types.ts) to the bridge's declared
// body schemas: the schemas become TypeScript assertions about those types, and the compiler
// itself judges them, so no reading of either side is done by hand. Each assertion carries the
// route and field it speaks for, and a failure is reported by them.
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const uiDir = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const tsc = join(uiDir, "node_modules/typescript/bin/tsc");

// What the bridge accepts for each declared kind, as a TypeScript type the window's type must
// be assignable to.
const KINDS = {
  text: () => "string",
  boolean: () => "boolean",
  integer: () => "number",
  number: () => "number",
  object: () => "object",
  any: () => "unknown",
  list: (t) => (t.item ? `readonly (${accepted(t.item)})[]` : "readonly unknown[]"),
  map: (t) => `{ readonly [key: string]: ${accepted(t.item)} }`,
  record: (t) => `{ ${t.fields.map((f) => `${JSON.stringify(f.name)}${f.required ? "" : "?"}: ${accepted(f.type)}`).join("; ")} }`,
};

function accepted(type) {
  const make = KINDS[type.kind];
  if (!make) throw new Error(`unknown kind in the schema: ${type.kind}`);
  const base = make(type);
  return type.nullable ? `(${base}) | null` : base;
}

const PRELUDE = `
type Expect<T extends true> = T;
type BodyOf<K extends string> = K extends keyof RequestBodies ? RequestBodies[K] : never;
// Holds only for a route the window declares (a check inside the conditional's own branch is
// not judged as it stands by the compiler, so it comes in as an argument).
type Gate<K, Check> = K extends keyof RequestBodies ? Check : true;
type Obj<T> = NonNullable<T>;
type Member<T, K extends string> = K extends keyof Obj<T> ? Obj<T>[K] : never;
type Item<T> = Obj<T> extends readonly (infer E)[] ? E : never;
type Value<T> = Obj<T> extends { readonly [key: string]: infer V } ? V : never;
type Fits<Sent, Accepted> = [Sent] extends [Accepted] ? true : { sent: Sent; accepted: Accepted };
type Declared<T, K extends string> = K extends keyof Obj<T> ? true : { missing: K };
type NoneDropped<T, Keys> = [Exclude<keyof Obj<T>, Keys>] extends [never] ? true : { notInSchema: Exclude<keyof Obj<T>, Keys> };
`;

/**
 * The assertions for `schemas` (route -> record type) about `RequestBodies` of `typesFile`:
 * [{ label, line }], where label names the route and the member. Rules: a route the window
 * names has a body; a member the bridge requires is declared and not optional; every member
 * declared is one the bridge reads (it drops any other); each member's type is one the bridge
 * accepts, down to the members of nested records.
 */
export function assertions(schemas, typesFile) {
  const out = [{ label: "", line: `import type { RequestBodies } from ${JSON.stringify(typesFile.replace(/\.ts$/, ""))};` }];
  const routes = Object.keys(schemas);
  const union = routes.map((r) => JSON.stringify(r)).join(" | ") || "never";
  out.push({
    label: "RequestBodies: a route without a declared body",
    line: `type NoSuchRoute = Expect<[Exclude<keyof RequestBodies, ${union}>] extends [never] ? true : { noBodyOnTheBridge: Exclude<keyof RequestBodies, ${union}> }>;`,
  });
  for (const route of routes) {
    // A route the window never posts to is none of its business: its checks hold at once.
    const key = JSON.stringify(route);
    const assert = (label, check) =>
      out.push({ label, line: `type A${out.length} = Expect<Gate<${key}, ${check}>>;` });
    const record = (expr, type, where) => {
      const keys = type.fields.map((f) => JSON.stringify(f.name)).join(" | ") || "never";
      assert(`${where}: a member the bridge does not read`, `NoneDropped<${expr}, ${keys}>`);
      for (const field of type.fields) {
        const at = `${where}.${field.name}`;
        const member = `Member<${expr}, ${JSON.stringify(field.name)}>`;
        if (field.required) assert(`${at}: required by the bridge`, `Declared<${expr}, ${JSON.stringify(field.name)}>`);
        const acceptedType = field.required ? accepted(field.type) : `${accepted(field.type)} | undefined`;
        assert(`${at}: of a type the bridge refuses`, `Fits<${member}, ${acceptedType}>`);
        nested(member, field.type, at);
      }
    };
    const nested = (expr, type, where) => {
      if (type.kind === "record") record(expr, type, where);
      else if (type.kind === "list" && type.item) nested(`Item<${expr}>`, type.item, `${where}[]`);
      else if (type.kind === "map") nested(`Value<${expr}>`, type.item, `${where}{}`);
    };
    record(`BodyOf<${key}>`, schemas[route], route);
  }
  return out;
}

/**
 * Compiles the assertions for `schemas` against `typesFile` and resolves to the failures, one
 * line each: "label: the compiler's words". An empty list means the types agree.
 */
export async function disagreements(schemas, typesFile) {
  const lines = assertions(schemas, resolve(typesFile));
  const dir = mkdtempSync(join(tmpdir(), "ov-request-types-"));
  try {
    writeFileSync(join(dir, "check.ts"), PRELUDE + lines.map((l) => l.line).join("\n") + "\n");
    writeFileSync(
      join(dir, "tsconfig.json"),
      JSON.stringify({
        compilerOptions: { strict: true, noEmit: true, skipLibCheck: true, target: "ES2020", module: "ESNext", moduleResolution: "bundler", types: [] },
        files: ["check.ts"],
      }),
    );
    const output = await new Promise((done) => {
      execFile(process.execPath, [tsc, "-p", join(dir, "tsconfig.json"), "--pretty", "false"], (error, stdout, stderr) =>
        done({ failed: Boolean(error), text: `${stdout}${stderr}` }),
      );
    });
    if (!output.failed) return [];
    const first = PRELUDE.split("\n").length;
    const found = [];
    for (const m of output.text.matchAll(/check\.ts\((\d+),\d+\): error TS\d+: ([^\n]*)/g)) {
      const entry = lines[Number(m[1]) - first];
      found.push(`${entry?.label || "check.ts line " + m[1]}: ${m[2]}`);
    }
    if (!found.length) found.push(`the compiler failed: ${output.text.trim()}`);
    return found;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
