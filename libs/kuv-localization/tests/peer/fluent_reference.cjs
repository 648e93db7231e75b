// Formats and parses the cases given in a JSON file with the reference Fluent
// implementation (@fluent/bundle, @fluent/syntax) and prints the results as
// JSON, one result per case, in order.
"use strict";
const fs = require("fs");
const path = require("path");

const modules = path.join(process.argv[2], "node_modules", "@fluent");
const { FluentBundle, FluentResource, FluentNumber } = require(path.join(modules, "bundle"));
const { FluentParser } = require(path.join(modules, "syntax"));

function format(testCase) {
    const bundle = new FluentBundle(testCase.locale, { useIsolating: false });
    bundle.addResource(new FluentResource(testCase.source));
    const message = bundle.getMessage(testCase.id);
    if (!message) return { text: null };
    const pattern = testCase.attribute ? message.attributes[testCase.attribute] : message.value;
    if (!pattern) return { text: null };
    const args = {};
    for (const [name, value] of Object.entries(testCase.args || {}))
        args[name] = typeof value === "number" ? new FluentNumber(value) : value;
    const errors = [];
    const text = bundle.formatPattern(pattern, args, errors);
    return { text, errors: errors.map((error) => error.message) };
}

function parse(testCase) {
    const resource = new FluentParser({ withSpans: false }).parse(testCase.source);
    const ids = resource.body.filter((entry) => entry.type === "Message").map((entry) => entry.id.name);
    const terms = resource.body.filter((entry) => entry.type === "Term").map((entry) => entry.id.name);
    const junk = resource.body.filter((entry) => entry.type === "Junk").length;
    return { ids, terms, junk };
}

const cases = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));
process.stdout.write(JSON.stringify(cases.map((c) => (c.kind === "parse" ? parse(c) : format(c)))));
