// The layout's page: the table, a record's form and drawing, and the
// edits, each a request to the server that holds the session.  Every name
// and value goes into the page as text, never as markup.

const PAGE = 100;
const view = { offset: 0, sort: -1, desc: false, filter: "" };
let state = { version: -1, modified: false };
let chosen = null; // the place of the record shown, or null
let adding = null; // { side } for a new part of the block shown, or { name } for a new block
let ownVersion = -1; // the version this page's own last change made
// Each showing of the rows or of a record counts up, so that an answer that
// comes after a later one's is dropped rather than drawn over it.
let rowsShown = 0;
let recordShown = 0;

const $ = (id) => document.getElementById(id);

function element(tag, text, attributes = {}) {
  const made = document.createElement(tag);
  if (text !== undefined && text !== null) made.textContent = String(text);
  for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
  return made;
}

async function getJson(path) {
  const answer = await fetch(path, { credentials: "same-origin" });
  return answer.json();
}

// Sends a change made on `version` of the records: the server refuses it
// when they have changed since.
async function post(path, body, version = state.version) {
  const answer = await fetch(path, {
    method: "POST",
    credentials: "same-origin",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ ...body, version }),
  });
  const result = await answer.json();
  if (result.ok) ownVersion = result.version;
  say(result.message || "");
  if (result.version !== undefined) await refresh(result);
  return result;
}

function say(text) {
  $("message").textContent = text;
}

function showState(next) {
  state = next;
  $("file").textContent = next.file;
  $("modified").textContent = next.modified ? "modified" : "";
  $("figures").textContent = `${next.records} records`;
  $("undo").disabled = next.undo === null;
  $("undo").title = next.undo === null ? "nothing to undo" : `undo ${next.undo} (Ctrl-Z)`;
  $("redo").disabled = next.redo === null;
  $("redo").title = next.redo === null ? "nothing to redo" : `redo ${next.redo} (Ctrl-Shift-Z)`;
  $("recovery").hidden = !next.recovery;
}

async function showRows() {
  const query = new URLSearchParams({
    offset: view.offset, limit: PAGE, sort: view.sort, desc: view.desc ? 1 : 0, filter: view.filter,
  });
  const mine = ++rowsShown;
  const page = await getJson(`/api/rows?${query}`);
  if (mine !== rowsShown) return;
  const head = $("table").tHead;
  head.replaceChildren();
  const headRow = head.insertRow();
  page.header.forEach((cell, column) => {
    const th = element("th", cell + (view.sort === column ? (view.desc ? " ▼" : " ▲") : ""));
    th.addEventListener("click", () => {
      view.desc = view.sort === column ? !view.desc : false;
      view.sort = column;
      view.offset = 0;
      showRows();
    });
    headRow.append(th);
  });
  const body = $("table").tBodies[0];
  body.replaceChildren();
  for (const row of page.rows) {
    const tr = body.insertRow();
    tr.dataset.place = row.place;
    if (row.part) tr.classList.add("part");
    if (row.place === chosen) tr.classList.add("chosen");
    for (const cell of row.cells) tr.append(element("td", cell.trim()));
    tr.addEventListener("click", () => openRecord(row.place));
  }
  const last = Math.min(view.offset + PAGE, page.total);
  $("rows").textContent = page.total === 0 ? "no rows" : `rows ${view.offset + 1} to ${last} of ${page.total}`;
  $("previous").disabled = view.offset === 0;
  $("next").disabled = last >= page.total;
}

function fieldRow(field, refusals) {
  const label = element("label");
  if (field.absent) label.classList.add("absent");
  label.append(element("span", field.field));
  let input;
  if (field.absent) {
    // A value of a side track that is not there means nothing: it reads "none" until the track is there.
    input = element("input", null, { type: "text", value: "none" });
  } else if (field.choices.length > 0) {
    input = element("select");
    const choices = field.choices.includes(field.text) || field.text === "" ? field.choices : [field.text, ...field.choices];
    if (field.text === "") input.append(element("option", "", { value: "" }));
    for (const choice of choices) input.append(element("option", choice, { value: choice }));
    input.value = field.text;
  } else {
    input = element("input", null, { type: "text", value: field.text });
  }
  input.name = field.field;
  input.dataset.was = input.value;
  input.disabled = field.absent;
  label.append(input);
  label.append(element("span", refusals[field.field] || "", { class: "refusal" }));
  return label;
}

// Whether the form holds something typed that is not yet applied.
function formTouched() {
  return [...$("form").querySelectorAll("input, select")].some((input) => input.value !== input.dataset.was);
}

// Shows `fields` in the form; Apply hands the changed values to `apply`
// with the version of the records the form was made from.
function showForm(fields, refusals, apply) {
  const form = $("form");
  const version = state.version;
  form.replaceChildren();
  for (const field of fields) form.append(fieldRow(field, refusals));
  const button = element("button", "Apply", { type: "submit" });
  form.append(button);
  form.onsubmit = async (event) => {
    event.preventDefault();
    const values = [];
    for (const input of form.querySelectorAll("input, select")) {
      if (!input.disabled && input.value !== input.dataset.was) values.push({ field: input.name, value: input.value });
    }
    const result = await apply(values, version);
    if (!result.ok && result.field) {
      const shown = Object.fromEntries(fields.map((f) => [f.field, ""]));
      shown[result.field] = result.message;
      for (const input of form.querySelectorAll("input, select")) {
        input.parentElement.querySelector(".refusal").textContent = shown[input.name] || "";
      }
    }
  };
}

function actionButton(text, act) {
  const button = element("button", text, { type: "button" });
  button.addEventListener("click", act);
  $("actions").append(button);
}

async function openRecord(place) {
  chosen = place;
  adding = null;
  const mine = ++recordShown;
  const record = await getJson(`/api/record?place=${place}`);
  if (mine !== recordShown) return;
  if (record.fields === undefined) {
    $("record").hidden = true;
    chosen = null;
    return;
  }
  $("record").hidden = false;
  $("title").textContent = record.side === null ? `Block ${record.name}` : `The ${record.side} structure part of ${record.name}`;
  $("drawing").src = `/drawing.svg?place=${record.block_place}&version=${state.version}`;
  showForm(record.fields, {}, (values, version) => post("/api/edit", { op: "set", place, values }, version));
  $("actions").replaceChildren();
  if (record.side === null) {
    for (const part of record.parts) actionButton(`${part.side} part`, () => openRecord(part.place));
    for (const side of record.free_sides) actionButton(`Add a ${side} part`, () => newPart(record, side));
    actionButton("Rename", () => renameBlock(record));
    actionButton("Delete", async () => {
      if (confirm(`Delete block ${record.name} with its structure parts?`)) {
        const result = await post("/api/edit", { op: "remove", place });
        if (result.ok) closeRecord();
      }
    });
  } else {
    actionButton("Its block", () => openRecord(record.block_place));
    actionButton("Remove", async () => {
      if (confirm(`Remove the ${record.side} structure part of ${record.name}?`)) {
        const result = await post("/api/edit", { op: "remove", place });
        if (result.ok) openRecord(record.block_place);
      }
    });
  }
  showRows();
}

function closeRecord() {
  chosen = null;
  $("record").hidden = true;
}

async function blankFields() {
  const fields = await getJson("/api/fields");
  return fields.fields;
}

async function newPart(record, side) {
  adding = { side };
  const mine = ++recordShown;
  const fields = await blankFields();
  if (mine !== recordShown) return;
  // The title changes with the form, so that the two never show different records.
  $("title").textContent = `New ${side} structure part of ${record.name}`;
  showForm(fields, {}, async (values, version) => {
    const result = await post("/api/edit", { op: "add_part", place: record.block_place, side, values }, version);
    if (result.ok) openRecord(record.block_place);
    return result;
  });
  $("actions").replaceChildren();
}

function renameBlock(record) {
  const name = prompt(`New name for ${record.name}:`, record.name);
  if (name !== null) post("/api/edit", { op: "rename", place: record.block_place, name });
}

async function newBlock() {
  const name = prompt("Name of the new block:");
  if (name === null) return;
  adding = { name };
  chosen = null;
  $("record").hidden = false;
  const mine = ++recordShown;
  const fields = await blankFields();
  if (mine !== recordShown) return;
  $("title").textContent = `New block ${name}`;
  $("drawing").removeAttribute("src");
  showForm(fields, {}, (values, version) => post("/api/edit", { op: "add_block", name, values }, version));
  $("actions").replaceChildren();
}

// Takes the table of `file` in place of every record, as one edit; a table
// that would remove most of them is taken only when the user says so again.
async function importTable(file, replace = false) {
  const name = file.name.toLowerCase();
  const format = name.endsWith(".json") ? "json" : name.endsWith(".tsv") ? "tsv" : name.endsWith(".csv") ? "csv" : "";
  const query = new URLSearchParams({ version: state.version, replace: replace ? 1 : 0, format });
  const answer = await fetch(`/api/import?${query}`, {
    method: "POST",
    credentials: "same-origin",
    headers: { "Content-Type": "text/plain; charset=utf-8" },
    body: await file.text(),
  });
  const result = await answer.json();
  if (!result.ok && result.replace && confirm(result.message)) return importTable(file, true);
  say([result.message, ...(result.faults || []), ...(result.warnings || [])].join("\n"));
  if (result.ok) {
    ownVersion = result.version;
    await refresh(result);
  }
}

async function showProblems() {
  const found = await getJson("/api/check");
  const list = $("findings");
  list.replaceChildren();
  for (const problem of found.problems) {
    const item = element("li");
    const link = element("a", `line ${problem.line}: ${problem.message}`, { href: "#" });
    link.addEventListener("click", (event) => {
      event.preventDefault();
      if (problem.place !== null) openRecord(problem.place);
    });
    item.append(link);
    list.append(item);
  }
  if (found.problems.length === 0) list.append(element("li", "no problems"));
  $("problems").hidden = false;
}

// Brings the page up to the session as `next` (a state) says it stands.
async function refresh(next) {
  const changed = next.version !== state.version;
  showState(next);
  if (!changed) return;
  await showRows();
  // What is typed stays, and is refused if applied: the records changed under it.
  if (formTouched() && next.version !== ownVersion) {
    say("the layout changed in another window");
    return;
  }
  if (chosen !== null && adding === null) await openRecord(chosen);
  if (!$("problems").hidden) showProblems();
}

async function poll() {
  try {
    await refresh(await getJson("/api/state"));
  } catch (error) {
    say("the server does not answer: railblocks serve has ended");
  }
}

function start() {
  $("undo").addEventListener("click", () => post("/api/undo", {}));
  $("redo").addEventListener("click", () => post("/api/redo", {}));
  $("save").addEventListener("click", () => post("/api/save", {}));
  $("check").addEventListener("click", showProblems);
  $("take").addEventListener("click", () => post("/api/recovery", { take: true }));
  $("drop").addEventListener("click", () => post("/api/recovery", { take: false }));
  $("new-block").addEventListener("click", newBlock);
  $("import").addEventListener("change", () => {
    const file = $("import").files[0];
    $("import").value = "";
    if (file) importTable(file);
  });
  $("previous").addEventListener("click", () => { view.offset = Math.max(0, view.offset - PAGE); showRows(); });
  $("next").addEventListener("click", () => { view.offset += PAGE; showRows(); });
  $("filter").addEventListener("input", () => { view.filter = $("filter").value; view.offset = 0; showRows(); });
  document.addEventListener("keydown", (event) => {
    if (!(event.ctrlKey || event.metaKey)) return;
    const key = event.key.toLowerCase();
    if (key === "z") { event.preventDefault(); post(event.shiftKey ? "/api/redo" : "/api/undo", {}); }
    if (key === "s") { event.preventDefault(); post("/api/save", {}); }
  });
  window.addEventListener("beforeunload", (event) => {
    if (state.modified) { event.preventDefault(); event.returnValue = ""; }
  });
  poll();
  setInterval(poll, 2000);
}

start();
