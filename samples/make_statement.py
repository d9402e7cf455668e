#!/usr/bin/env python3
"""Writes statement.json: Smart Data of a current account statement, July to September 2024.

The account is Sharma & Sons Traders' current account at Kaveri Commercial Bank (a made-up
bank), in the layout Indian banks print: Date, Narration, Chq./Ref.No., Value Dt, Withdrawal
Amt., Deposit Amt., Closing Balance, dates as DD/MM/YY and amounts grouped the Indian way. The
first row is the opening balance; the closing balance runs consistently through every row.
Four rows are vouchers the trading fixture's books already hold (HDFC Bank ledger), so a review
shows them as found in Tally.

Run from this folder: python3 make_statement.py > statement.json. The output is committed.
"""
import datetime
import json
import random

HEADERS = ["Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.",
           "Closing Balance"]
START = datetime.date(2024, 7, 1)
END = datetime.date(2024, 9, 30)
OPENING = 1284315.40
IFSC = "KVCB0004417"

DEBTORS = ["GUPTA ENTERPRISES", "PATEL WHOLESALE", "MEHTA DISTRIBUTORS", "AGARWAL RETAIL MART",
           "JOSHI & CO", "NAIR PROVISIONS"]
CREDITORS = ["KUMAR SUPPLIERS", "SINGH AGENCIES", "D'SOUZA PACKAGING", "REDDY FOODS PVT LTD",
             "BANSAL TRADING CO"]
STAFF = ["ANIL YADAV", "SUNITA DEVI", "MOHD IRFAN", "PRIYA SHETTY", "RAJESH PILLAI"]
UPI_PAYEES = [("SWIGGY", "swiggy@axisbank"), ("RAPIDO", "rapido@ybl"), ("CITY FUEL STATION", "cityfuel@okhdfc"),
              ("OFFICE MART", "officemart@oksbi"), ("CHAI POINT", "chaipoint@paytm"),
              ("LAXMI STATIONERS", "laxmistat@okicici"), ("PORTER LOGISTICS", "porter@ybl")]
UPI_PAYERS = [("RAVI TRADERS", "ravitraders@oksbi"), ("S K STORES", "skstores@ybl"),
              ("MAHALAXMI KIRANA", "mlkirana@okaxis"), ("VIJAY GENERAL", "vijaygen@paytm")]

# Vouchers already entered in the trading fixture's books (date, narration, withdrawal, deposit).
IN_BOOKS = [
    (datetime.date(2024, 7, 13), "NEFT/893744446/SINGH AGENCIES", 123510.00, 0),
    (datetime.date(2024, 8, 21), "NEFT/299992009/PATEL WHOLESALE", 0, 46710.00),
    (datetime.date(2024, 8, 28), "UPI/983449991/ELECTRICITY/PAYMENT", 110050.00, 0),
    (datetime.date(2024, 9, 11), "CHQ NO 500145 RENT", 79180.00, 0),
]

rng = random.Random(20240930)


def indian(amount):
    """1234567.5 -> '12,34,567.50'."""
    whole, frac = f"{amount:.2f}".split(".")
    sign = "-" if whole.startswith("-") else ""
    whole = whole.lstrip("-")
    if len(whole) > 3:
        head, tail = whole[:-3], whole[-3:]
        groups = []
        while len(head) > 2:
            groups.insert(0, head[-2:])
            head = head[:-2]
        if head:
            groups.insert(0, head)
        whole = ",".join(groups) + "," + tail
    return f"{sign}{whole}.{frac}"


def ref(prefix, digits=12):
    return prefix + "".join(rng.choice("0123456789") for _ in range(digits))


def money(lo, hi, step=1):
    return round(rng.randrange(int(lo * 100), int(hi * 100), int(step * 100)) / 100, 2)


cheque_no = [500301]


def next_cheque():
    cheque_no[0] += 1
    return f"{cheque_no[0]:06d}"


def day_entries(day):
    """The (narration, reference, withdrawal, deposit) entries of one business day."""
    out = []
    for _ in range(rng.randint(2, 5)):
        kind = rng.choices(["upi_out", "upi_in", "neft_in", "neft_out", "imps_in", "imps_out", "atm",
                            "chq_dep", "chq_paid", "pos"],
                           weights=[22, 10, 14, 9, 6, 4, 4, 5, 5, 5])[0]
        if kind == "upi_out":
            name, vpa = rng.choice(UPI_PAYEES)
            r = ref("4", 11)
            out.append((f"UPI-{name}-{vpa}-UTIB0000{rng.randint(100, 999)}-{r}-PAYMENT", r, money(85, 4800), 0))
        elif kind == "upi_in":
            name, vpa = rng.choice(UPI_PAYERS)
            r = ref("4", 11)
            out.append((f"UPI-{name}-{vpa}-SBIN000{rng.randint(1000, 9999)}-{r}-SALE", r, 0, money(450, 18500)))
        elif kind == "neft_in":
            name = rng.choice(DEBTORS)
            r = ref("N", 15)
            out.append((f"NEFT CR-ICIC0000{rng.randint(100, 999)}-{name}-SHARMA AND SONS TRADERS-{r}", r,
                        0, money(15000, 245000, 10)))
        elif kind == "neft_out":
            name = rng.choice(CREDITORS)
            r = ref("KVCBN", 11)
            out.append((f"NEFT DR-HDFC0001{rng.randint(100, 999)}-{name}-NETBANK, MUM-{r}-INV {rng.randint(100, 999)}",
                        r, money(8000, 185000, 10), 0))
        elif kind == "imps_in":
            name = rng.choice(DEBTORS)
            r = ref("4", 11)
            out.append((f"IMPS-{r}-{name}-KKBK-XXXXXXXX{rng.randint(1000, 9999)}-PAYMENT", r, 0, money(2500, 48000)))
        elif kind == "imps_out":
            name = rng.choice(CREDITORS)
            r = ref("4", 11)
            out.append((f"IMPS-{r}-{name}-SBIN-XXXXXXXX{rng.randint(1000, 9999)}-ADVANCE", r, money(3000, 40000), 0))
        elif kind == "atm":
            r = ref("", 6)
            out.append((f"ATW-512967XXXXXX4417-S1ANMU{rng.randint(10, 99)}-MUMBAI", r,
                        float(rng.choice([2000, 5000, 10000, 15000, 20000])), 0))
        elif kind == "chq_dep":
            name = rng.choice(DEBTORS)
            chq = f"{rng.randint(100000, 999999)}"
            out.append((f"CHQ DEP - CLG - MICR CTS - {name}", chq, 0, money(10000, 160000, 10)))
        elif kind == "chq_paid":
            name = rng.choice(CREDITORS)
            chq = next_cheque()
            out.append((f"CHQ PAID-MICR CTS-MU-{name}", chq, money(12000, 95000, 10), 0))
        else:
            r = ref("", 12)
            out.append((f"POS 512967XXXXXX4417 {rng.choice(['RELIANCE DIGITAL', 'D MART', 'CROMA STORE'])}", r,
                        money(600, 22000), 0))
    return out


def monthly_entries(month_start):
    """Salary, rent, charges, utilities and taxes of one month, by day of month."""
    label = month_start.strftime("%b %Y").upper()
    short = month_start.strftime("%b%y").upper()
    entries = {}

    def add(day, entry):
        entries.setdefault(day, []).append(entry)

    for i, name in enumerate(STAFF):
        r = ref("KVCBN", 11)
        add(1, (f"NEFT DR-SBIN000{2310 + i}-{name}-SALARY {label}-{r}", r, float(18000 + 3500 * i), 0))
    add(5, (f"NEFT DR-HDFC0000060-SHREE PROPERTIES-RENT {label}-{ref('KVCBN', 11)}", "", 65000.00, 0))
    add(7, (f"BILLPAY-CITY POWER DISTRIBUTION-ELECTRICITY-{ref('', 10)}", "", money(6500, 14500), 0))
    add(10, (f"BILLPAY-AIRWAVE TELECOM-TELEPHONE & INTERNET-{ref('', 10)}", "", money(1800, 3200), 0))
    add(14, (f"GST PAYMENT CPIN 2407{ref('', 10)}", "", money(18000, 52000), 0))
    add(18, (f"CHRG: SMS ALERT CHARGES {short}", "", 17.70, 0))
    add(18, ("IMPS CHARGES INCL GST", "", 11.80, 0))
    add(24, (f"CHRG: NEFT OUTWARD CHARGES {short}", "", 35.40, 0))
    return entries


def build_rows():
    rows = []
    balance = OPENING
    rows.append([START.strftime("%d/%m/%y"), "OPENING BALANCE", "", "", "", "", indian(balance)])
    in_books = {d: [] for d, *_ in IN_BOOKS}
    for d, narration, out, into in IN_BOOKS:
        in_books[d].append((narration, "", out, into))

    day = START
    month_extras = {}
    derived_done = False
    while day <= END:
        if day.day == 1:
            month_extras = monthly_entries(day)
        entries = list(month_extras.get(day.day, []))
        if day.weekday() < 6:
            entries += day_entries(day)
        entries += in_books.get(day, [])
        if day == datetime.date(2024, 8, 1):
            entries.append(("DEBIT CARD ANNUAL FEE INCL GST", "", 590.00, 0))
        if day == datetime.date(2024, 9, 2):
            entries.append(("CHQ BOOK ISSUE CHARGES 50 LVS INCL GST", "", 118.00, 0))
        if day == END:
            entries.append(("CREDIT INTEREST CAPITALISED", "", 0, 2146.00))
        for narration, reference, out, into in entries:
            balance = round(balance - out + into, 2)
            # One row whose amount the conversion lost: the running balance still tells it.
            lost = not derived_done and day >= datetime.date(2024, 8, 16) and out and not reference
            rows.append([day.strftime("%d/%m/%y"), narration, reference, day.strftime("%d/%m/%y"),
                         "" if lost or not out else indian(out), indian(into) if into else "",
                         indian(balance)])
            derived_done = derived_done or bool(lost)
        day += datetime.timedelta(days=1)
    return rows


def main():
    print(json.dumps({"headers": HEADERS, "rows": build_rows()}, ensure_ascii=False, indent=1))


if __name__ == "__main__":
    main()
