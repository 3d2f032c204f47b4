'use strict';
// Asks the rules evaluator every request of the store's access table and compares its answer
// with the table's. Usage: node check_rules.js <rules file> <cases file>

const fs = require('fs');
const targaryen = require('targaryen');

const [rulesFile, casesFile] = process.argv.slice(2);
if (!rulesFile || !casesFile) {
  console.error('usage: node check_rules.js <rules file> <cases file>');
  process.exit(2);
}
const rules = JSON.parse(fs.readFileSync(rulesFile, 'utf8'));
const table = JSON.parse(fs.readFileSync(casesFile, 'utf8'));
// A table without requests, or without both answers, would prove nothing about the rules.
if (!Array.isArray(table.cases) || !table.cases.some(row => row.allowed === true) ||
    !table.cases.some(row => row.allowed === false || 'grants' in row)) {
  console.error(casesFile + ': the table needs requests that are allowed and requests that are refused');
  process.exit(2);
}

// Account ids look like real ones: 28 letters and digits.
const names = ['owner', 'sub', 'other', 'otherSub', 'fresh'];
const uids = Object.fromEntries(names.map(name => [name, (name + 'Account0000000000000000000').slice(0, 28)]));

function substitute(text) {
  return text.replace(/\{(\w+)\}/g, (mark, name) => (name in uids ? uids[name] : mark));
}

const kPermissions = ['salePermission', 'partiesPermission', 'purchasePermission', 'productPermission',
  'profileEditPermission', 'addExpensePermission', 'lossProfitPermission', 'dueListPermission',
  'stockPermission', 'reportsPermission', 'salesListPermission', 'purchaseListPermission',
  'dailyTransActionPermission', 'incomePermission', 'ledgerPermission'];

// A role record naming `owner`, granting the permissions listed (every one when none is given).
function roleRecord(email, owner, granted = kPermissions) {
  const role = {email, userTitle: 'Caissier', databaseId: owner};
  for (const flag of kPermissions) {
    role[flag] = granted.includes(flag);
  }
  role.userRoleName = 'Caisse';
  return role;
}

// The data every case starts from, as the store's own test seeds it; the sub-user's role grants
// `granted`.
function startingData(granted) {
  return {
    [uids.owner]: {
      'Personal Information': {companyName: 'Boutique A', remainingShopBalance: 1000, saleInvoiceCounter: 5,
        purchaseInvoiceCounter: 3, dueInvoiceCounter: 2},
      Products: {p1: {productName: 'Riz', productStock: '10', serialNumber: ['A1', 'A2']}},
      Categories: {k1: {categoryName: 'Riz'}},
      Brands: {br1: {brandName: 'Uncle'}},
      Units: {u1: {unitName: 'Kg'}},
      Customers: {
        c1: {customerName: 'Awa', phoneNumber: '770000001', type: 'Détaillant', due: '200', remainedBalance: '50'},
        c2: {customerName: 'Moussa', phoneNumber: '770000003', type: 'Fournisseur', due: '100'}
      },
      'Sales Transition': {s1: {totalAmount: 1000, dueAmount: 200, isPaid: false, invoiceNumber: '5'}},
      'Purchase Transition': {b1: {totalAmount: 500, dueAmount: 100, isPaid: false, invoiceNumber: '3'}},
      'Daily Transaction': {e1: {type: 'Vente', paymentIn: 1000}},
      'Due Transaction': {d1: {payDueAmount: 200}},
      Expense: {x1: {amount: '300', expenseFor: 'Loyer'}},
      'Expense Category': {xc1: {categoryName: 'Loyer'}},
      Income: {i1: {amount: '150', incomeFor: 'Divers'}},
      'Income Category': {ic1: {categoryName: 'Divers'}}
    },
    [uids.other]: {'Personal Information': {companyName: 'Boutique B'}},
    'Admin Panel': {
      'User Role': {
        [uids.sub]: roleRecord('sub@example.com', uids.owner, granted),
        [uids.otherSub]: roleRecord('othersub@example.com', uids.other)
      }
    }
  };
}

// A row of the table as the requests it stands for: itself, or a row with "grants" asked as
// the owner and as the sub-user under roles of no permission, of each alone and of all.
function expand(row) {
  if (!('grants' in row)) {
    return [{row, granted: kPermissions}];
  }
  const every = row.grants === 'every member';
  const listed = every ? kPermissions : row.grants;
  const asked = [
    {row: {...row, name: row.name + ' (owner)', as: 'owner', allowed: row.owner}, granted: kPermissions},
    {row: {...row, name: row.name + ' (no permission)', as: 'sub', allowed: every}, granted: []},
    {row: {...row, name: row.name + ' (every permission)', as: 'sub', allowed: listed.length > 0}, granted: kPermissions}
  ];
  for (const flag of kPermissions) {
    asked.push({row: {...row, name: row.name + ' (' + flag + ')', as: 'sub', allowed: listed.includes(flag)},
      granted: [flag]});
  }
  return asked;
}

// The evaluator knows only the timestamp server value; no rule reads the balance, so an
// increment is asked as the plain number it adds.
function withoutIncrements(value) {
  if (Array.isArray(value)) {
    return value.map(withoutIncrements);
  }
  if (value && typeof value === 'object') {
    const sv = value['.sv'];
    if (sv && typeof sv === 'object' && typeof sv.increment === 'number') {
      return sv.increment;
    }
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, withoutIncrements(v)]));
  }
  return value;
}

// "/a%20b/c.json?orderBy=..." into the decoded path and the query the rules see.
function parseTarget(target) {
  const [rawPath, rawQuery = ''] = target.split('?');
  const segments = rawPath.replace(/\.json$/, '').split('/').filter(s => s.length > 0).map(decodeURIComponent);
  const query = {};
  for (const pair of rawQuery.split('&').filter(p => p.length > 0)) {
    const [key, raw = ''] = pair.split('=');
    const value = JSON.parse(decodeURIComponent(raw));
    if (key === 'orderBy') {
      if (value === '$key') {
        query.orderByKey = true;
      } else if (value === '$value') {
        query.orderByValue = true;
      } else if (value === '$priority') {
        query.orderByPriority = true;
      } else {
        query.orderByChild = value;
      }
    } else if (['startAt', 'endAt', 'equalTo', 'limitToFirst', 'limitToLast'].includes(key)) {
      query[key] = value;
    }
  }
  return {path: '/' + segments.join('/'), query};
}

function authOf(who) {
  if (who === 'anonymous') {
    return null;
  }
  return {uid: uids[who], provider: 'password', token: {email: who.toLowerCase() + '@example.com'}};
}

let pushCount = 0;
function ask(database, row) {
  const {path, query} = parseTarget(substitute(row.path));
  const body = 'body' in row ? withoutIncrements(JSON.parse(substitute(JSON.stringify(row.body)))) : null;
  switch (row.method) {
  case 'GET':
    return database.read(path, {query});
  case 'PUT':
    return database.write(path, body);
  case 'DELETE':
    return database.write(path, null);
  case 'POST':
    pushCount += 1;
    return database.write(path.replace(/\/$/, '') + '/-Npush' + String(pushCount).padStart(15, '0'), body);
  case 'PATCH':
    return database.update(path, body);
  default:
    throw new Error('unknown method ' + row.method);
  }
}

const asked = table.cases.flatMap(expand);
// The evaluator's databases never change: one per role the sub-user is given serves every row.
const databases = new Map();
function databaseFor(granted) {
  const key = granted.join(',');
  if (!databases.has(key)) {
    databases.set(key, targaryen.database(rules, startingData(granted)));
  }
  return databases.get(key);
}
const failures = [];
for (const {row, granted} of asked) {
  const database = databaseFor(granted).as(authOf(row.as));
  let allowed;
  try {
    allowed = ask(database, row).allowed;
  } catch (error) {
    failures.push(`${row.name}: the evaluator failed: ${error.message}`);
    continue;
  }
  if (allowed !== row.allowed) {
    failures.push(`${row.name}: ${allowed ? 'allowed' : 'refused'}, the store ${row.allowed ? 'allows' : 'refuses'} it`);
  }
}

for (const failure of failures) {
  console.error('FAIL ' + failure);
}
console.log(`${asked.length - failures.length} of ${asked.length} requests answered as the store answers them`);
process.exit(failures.length === 0 ? 0 : 1);
